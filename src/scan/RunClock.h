#pragma once

#include <QtGlobal>

#include <functional>

// The time work has spent running: the spans between start() and stop() added
// up, so the time a run sat stopped between two of them does not count.
class RunClock
{
public:
    using Now = std::function<qint64()>;   // milliseconds on a clock that never goes back

    explicit RunClock(Now now = {});   // by default the system's steady clock

    void reset();   // nothing counted, no span under way
    void start();   // a span begins, unless one is under way
    void stop();    // the span under way ends and counts

    [[nodiscard]] bool running() const { return m_since >= 0; }
    // Every span, the one under way too.
    [[nodiscard]] qint64 elapsedMs() const;
    // The span under way; 0 when none is.
    [[nodiscard]] qint64 spanMs() const;

private:
    Now m_now;
    qint64 m_counted = 0;
    qint64 m_since = -1;   // when the span under way began
};
