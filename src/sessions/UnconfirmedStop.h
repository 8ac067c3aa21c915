#pragma once

#include <QTimer>

#include <functional>

// The one rule for a stop the server does not confirm: it is given up after
// waitMs() (confirmWaitMs unless set otherwise). Whoever asked for the stop then
// ends the run as stopped at once, and the work ends unobserved, with what it owns
// (its connection among them), once the server lets go of it.
class UnconfirmedStop
{
public:
    // How long a stop waits for the server to confirm it, unless set otherwise.
    static constexpr int confirmWaitMs = 2000;

    explicit UnconfirmedStop(std::function<void()> giveUp);
    UnconfirmedStop(const UnconfirmedStop &) = delete;
    UnconfirmedStop &operator=(const UnconfirmedStop &) = delete;

    void asked();      // a stop was asked for: the wait begins
    void confirmed();  // the run ended: nothing to give up
    [[nodiscard]] bool waiting() const { return m_timer.isActive(); }
    void setWaitMs(int milliseconds) { m_timer.setInterval(milliseconds); }
    [[nodiscard]] int waitMs() const { return m_timer.interval(); }

private:
    QTimer m_timer;
};
