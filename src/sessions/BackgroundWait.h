#pragma once

#include <functional>

class QEventLoop;

// Runs work off the window's thread (BackgroundTask) while the window's thread
// waits for it in a local event loop: the window keeps repainting and answering
// the person, and the handler that waits reads as if the call had blocked.
class BackgroundWait
{
public:
    BackgroundWait() = default;
    BackgroundWait(const BackgroundWait &) = delete;
    BackgroundWait &operator=(const BackgroundWait &) = delete;

    // Returns true once work has ended, rethrowing what it threw; false as soon as
    // abandon() was called (or the application quit): work then ends unobserved,
    // so it must own everything it touches.
    bool run(std::function<void()> work);
    void abandon();
    [[nodiscard]] bool running() const { return m_loop != nullptr; }

private:
    QEventLoop *m_loop = nullptr;
};
