#pragma once

#include "sessions/BackgroundWait.h"
#include "sessions/UnconfirmedStop.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// Runs a window's statements off its thread (a Query::Runner): the caller waits
// in a local event loop, so the window keeps repainting, and cancel() stops the
// statement. A stop the server does not confirm is given up (UnconfirmedStop):
// the run ends as cancelled at once and its connection is dropped (the next
// statement connects anew).
class StatementSession : public QObject
{
    Q_OBJECT
public:
    explicit StatementSession(QObject *parent = nullptr);

    // Returns once work has ended, rethrowing what it threw, or once the server
    // was given up (then throws the cancelled DatabaseError). One at a time.
    void run(const std::function<void()> &work, const std::function<void()> &stop);
    [[nodiscard]] bool running() const { return m_wait.running(); }
    void cancel();   // does nothing when no statement runs

signals:
    void runningChanged(bool running);
    // What the window shows meanwhile and after a cancel: brief lines for a narrow
    // place, and the whole text; both empty when there is nothing to say.
    void statusChanged(const QString &brief, const QString &full);

private:
    void say(const QString &brief, const QString &full = {});

    BackgroundWait m_wait;
    std::function<void()> m_stop;
    UnconfirmedStop m_unconfirmed;
    QElapsedTimer m_runTime;
    QTimer m_tick;   // the running status's time, each second
};
