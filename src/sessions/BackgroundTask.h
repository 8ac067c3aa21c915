#pragma once

#include <exception>
#include <functional>
#include <memory>

class QObject;

// The one way work leaves the window's thread: it runs on a thread of its own and
// tells its context what happens through the context's event loop. Sessions use
// it; windows use sessions.
namespace BackgroundTask {

// Hands a call to the context's thread; dropped once the context is gone.
using Post = std::function<void(std::function<void()>)>;

// A started work, for whoever must wait for its end.
class Handle
{
public:
    virtual ~Handle() = default;
    // True once the work has ended (what it owns is gone by then), false when
    // milliseconds passed first.
    [[nodiscard]] virtual bool waitFor(int milliseconds) = 0;
    // The context hears no more of the work, which ends unobserved. On the
    // context's thread only.
    virtual void abandon() = 0;
};

// Starts work on a new thread; work may post calls to context's thread while it
// runs. Once it has ended, done runs on context's thread with what work threw
// (null when nothing), unless context is gone by then: a context that goes
// meanwhile leaves the work to end unobserved, so work must own everything it
// touches.
std::shared_ptr<Handle> start(QObject *context, std::function<void(const Post &)> work,
                              std::function<void(std::exception_ptr)> done);

// How many started works have not ended yet, observed or not.
[[nodiscard]] int unfinished();

} // namespace BackgroundTask
