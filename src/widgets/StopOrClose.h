#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QWidget;
class Session;

// The keys and the closing of a window whose work runs in a session (or in one of
// several, one at a time): Esc stops the work under way, and closes the window
// when nothing runs (so a second Esc, while the stop is awaited, closes it too);
// Ctrl+W closes. A window asked to close while its work runs stops the work first
// and goes once it has stopped.
class StopOrClose : public QObject
{
    Q_OBJECT
public:
    // For window and session; lives as long as window does. stop is what Esc does
    // while the work runs (by default session->stop()).
    static void attach(QWidget *window, Session *session, std::function<void()> stop = {});
    // The same for a window with several sessions; stop is what Esc does while
    // any of them runs.
    static void attach(QWidget *window, const QList<Session *> &sessions,
                       std::function<void()> stop);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    StopOrClose(QWidget *window, const QList<Session *> &sessions, std::function<void()> stop);

    void escape();
    // The session whose work runs; null when none does.
    [[nodiscard]] Session *running() const;

    QWidget *m_window;
    QList<Session *> m_sessions;
    std::function<void()> m_stop;
};
