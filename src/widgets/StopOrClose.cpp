/*
 * Adds Esc and Ctrl+W to a window and holds back its closing while one of its sessions runs. Both
 * keys can lead to QWidget::close, whose event passes through eventFilter; there a running session
 * is stopped first and then closes the window again. The sessions are not owned and are looked at
 * on each Esc and close, so they must live as long as the window.
 */
#include "widgets/StopOrClose.h"

#include "sessions/Session.h"

#include <QCloseEvent>
#include <QShortcut>
#include <QWidget>

void StopOrClose::attach(QWidget *window, Session *session, std::function<void()> stop)
{
    // The window is the parent and deletes the object. An empty stop is replaced here, as escape
    // calls m_stop unchecked.
    new StopOrClose(window, {session},
                    stop ? std::move(stop) : [session] { session->stop(); });
}

void StopOrClose::attach(QWidget *window, const QList<Session *> &sessions,
                         std::function<void()> stop)
{
    new StopOrClose(window, sessions, std::move(stop));
}

StopOrClose::StopOrClose(QWidget *window, const QList<Session *> &sessions,
                         std::function<void()> stop)
    : QObject(window)
    , m_window(window)
    , m_sessions(sessions)
    , m_stop(std::move(stop))
{
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    connect(escape, &QShortcut::activated, this, &StopOrClose::escape);
    auto *close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), window);
    connect(close, &QShortcut::activated, window, &QWidget::close);
    window->installEventFilter(this);
}

Session *StopOrClose::running() const
{
    for (Session *session : m_sessions) {
        if (session->running())
            return session;
    }
    return nullptr;
}

void StopOrClose::escape()
{
    // A session that still runs but has left State::Running is not stopped twice: close() goes to
    // eventFilter, which waits for its end.
    const Session *session = running();
    if (session && session->state() == Session::State::Running)
        m_stop();
    else
        m_window->close();
}

bool StopOrClose::eventFilter(QObject *watched, QEvent *event)
{
    Session *session = running();
    if (watched != m_window || event->type() != QEvent::Close || !session)
        return QObject::eventFilter(watched, event);
    // Ignoring the event makes close() leave the window open; returning true keeps the window's
    // own handler from accepting it again.
    event->ignore();
    // Closing again once it has stopped stops whatever else runs by then.
    session->stopThen([window = m_window] { window->close(); });
    return true;
}
