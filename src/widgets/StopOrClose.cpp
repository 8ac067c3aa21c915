#include "widgets/StopOrClose.h"

#include "sessions/Session.h"

#include <QCloseEvent>
#include <QShortcut>
#include <QWidget>

void StopOrClose::attach(QWidget *window, Session *session, std::function<void()> stop)
{
    new StopOrClose(window, session, std::move(stop));
}

StopOrClose::StopOrClose(QWidget *window, Session *session, std::function<void()> stop)
    : QObject(window)
    , m_window(window)
    , m_session(session)
    , m_stop(stop ? std::move(stop) : [session] { session->stop(); })
{
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    connect(escape, &QShortcut::activated, this, &StopOrClose::escape);
    auto *close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), window);
    connect(close, &QShortcut::activated, window, &QWidget::close);
    window->installEventFilter(this);
}

void StopOrClose::escape()
{
    if (m_session->state() == Session::State::Running)
        m_stop();
    else
        m_window->close();
}

bool StopOrClose::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::Close || !m_session->running())
        return QObject::eventFilter(watched, event);
    event->ignore();
    m_session->stopThen([window = m_window] { window->close(); });
    return true;
}
