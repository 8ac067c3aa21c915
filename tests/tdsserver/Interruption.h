#pragma once

#include <functional>

// Lets a long computation on a session's thread notice that its client cancelled.
// The session opens a Scope around the work with a question that can be answered
// without waiting (has an attention arrived?); SQLite's progress handler asks it
// through requested(), a few milliseconds apart at most.
namespace tds::interruption {

class Scope
{
public:
    explicit Scope(std::function<bool()> cancelled);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
};

// True once the question of this thread's scope was answered yes (then it is not
// asked again); false outside a scope.
[[nodiscard]] bool requested();
// Whether requested() has said yes in this thread's scope, without asking again:
// what was computed is then incomplete.
[[nodiscard]] bool happened();

} // namespace tds::interruption
