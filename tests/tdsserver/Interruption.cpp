/*
 * Keeps one cancellation question per thread: a Scope installs it, requested() asks it at most
 * every 5 ms and remembers a yes.
 */
#include "tdsserver/Interruption.h"

#include <chrono>
#include <memory>

namespace tds::interruption {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto askEvery = std::chrono::milliseconds(5);

struct State
{
    std::function<bool()> cancelled;
    Clock::time_point nextAsk;
    bool yes = false;
};

// One scope at a time: a second would replace the first.
thread_local std::unique_ptr<State> current;

} // namespace

Scope::Scope(std::function<bool()> cancelled)
{
    // The first ask is due at once.
    current = std::make_unique<State>(State{std::move(cancelled), Clock::now(), false});
}

Scope::~Scope()
{
    current.reset();
}

bool requested()
{
    if (!current || current->yes)
        return current != nullptr;
    const auto now = Clock::now();
    if (now < current->nextAsk)
        return false;
    current->nextAsk = now + askEvery;
    current->yes = current->cancelled();
    return current->yes;
}

bool happened()
{
    return current && current->yes;
}

} // namespace tds::interruption
