#pragma once

#include <exception>
#include <functional>

class QObject;

// Work that may wait on the server leaves the window's thread: it runs on a
// thread of its own, and the window hears of its end through its event loop.
namespace BackgroundTask {

// Starts work on a new thread. Once it has ended, done runs on context's thread
// with what work threw (null when nothing), unless context is gone by then: a
// window that closes meanwhile leaves the work to end unobserved, so work must
// own everything it touches.
void start(QObject *context, std::function<void()> work,
           std::function<void(std::exception_ptr)> done);

// How many started works have not ended yet, observed or not.
[[nodiscard]] int unfinished();

} // namespace BackgroundTask
