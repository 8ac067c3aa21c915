#pragma once

#include "widgets/BackgroundWait.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// Runs the main window's statements off its thread (a Query::Runner): the window
// waits in a local event loop, so it keeps repainting under the wait cursor, and
// cancel() stops the statement. A server that does not confirm the cancel within
// a moment is given up: the run ends as cancelled at once and its connection is
// dropped (the next statement connects anew).
class StatementRunner : public QObject
{
    Q_OBJECT
public:
    explicit StatementRunner(QObject *parent = nullptr);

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
    bool m_cancelling = false;
    QTimer m_confirmWait;
    QElapsedTimer m_runTime;
    QTimer m_tick;   // the running status's time, each second
};
