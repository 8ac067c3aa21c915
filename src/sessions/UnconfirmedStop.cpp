#include "sessions/UnconfirmedStop.h"

UnconfirmedStop::UnconfirmedStop(std::function<void()> giveUp)
{
    m_timer.setSingleShot(true);
    // A coarse timer may fire a twentieth early: the server gets its whole time.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(confirmWaitMs);
    QObject::connect(&m_timer, &QTimer::timeout, std::move(giveUp));
}

void UnconfirmedStop::asked()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void UnconfirmedStop::confirmed()
{
    m_timer.stop();
}
