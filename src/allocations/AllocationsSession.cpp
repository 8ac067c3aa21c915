#include "allocations/AllocationsSession.h"

#include "allocations/AllocationsWorker.h"
#include "data/Cancellation.h"

#include <QThread>

AllocationsSession::AllocationsSession(QString connectionString, QString key, QString module,
                                       QObject *parent)
    : QObject(parent)
    , m_connectionString(std::move(connectionString))
    , m_key(std::move(key))
    , m_module(std::move(module))
{
    qRegisterMetaType<AllocationsFound>();
    m_confirmWait.setSingleShot(true);
    // A coarse timer may fire a twentieth early: the server gets its full time.
    m_confirmWait.setTimerType(Qt::PreciseTimer);
    m_confirmWait.setInterval(Cancellation::confirmWaitMs);
    connect(&m_confirmWait, &QTimer::timeout, this, &AllocationsSession::confirmWaitOver);
}

// A run is stopped first; a worker whose server does not confirm in time is left
// to end on its own.
AllocationsSession::~AllocationsSession()
{
    if (!m_thread)
        return;
    m_cancellation->cancel();
    forgetWorker();
    if (m_thread->wait(Cancellation::confirmWaitMs))
        delete m_thread;
    else
        release();
}

void AllocationsSession::start()
{
    if (running())
        return;
    m_cancellation = std::make_shared<Cancellation>();
    m_thread = new QThread;
    auto *worker = new AllocationsWorker(m_connectionString, m_key, m_module);
    worker->moveToThread(m_thread);
    // The run is the thread's one piece of work; the worker goes when it ends.
    connect(m_thread, &QThread::started, worker,
            [worker, cancellation = m_cancellation] {
                worker->run(cancellation);
                QThread::currentThread()->quit();
            });
    connect(m_thread, &QThread::finished, worker, &QObject::deleteLater);
    m_fromWorker = {
        connect(worker, &AllocationsWorker::found, this, &AllocationsSession::take),
        connect(worker, &AllocationsWorker::ended, this, &AllocationsSession::ended)};
    setState(State::Running);
    m_thread->start();
}

void AllocationsSession::stop()
{
    if (m_state != State::Running)
        return;
    m_cancellation->cancel();
    m_confirmWait.start();
    setState(State::Stopping);
}

void AllocationsSession::take(const AllocationsFound &found)
{
    release();
    setState(State::Finished);
    emit this->found(found);
}

void AllocationsSession::ended(bool cancelled, const QString &message)
{
    release();
    if (cancelled)
        setState(State::Stopped);
    else
        setState(State::Failed, message);
}

void AllocationsSession::confirmWaitOver()
{
    if (m_state != State::Stopping)
        return;
    release();
    setState(State::Stopped,
             QStringLiteral("The server did not confirm the stop in time, so its connection"
                            " was left behind."));
}

// The thread ends after the run (or once a given-up statement ends) and then
// frees the worker and itself.
void AllocationsSession::release()
{
    m_confirmWait.stop();
    if (!m_thread)
        return;
    forgetWorker();
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    if (m_thread->isFinished())
        m_thread->deleteLater();
    m_thread = nullptr;
    m_cancellation.reset();
}

// By the connections, not the worker: it may be gone with its thread already.
void AllocationsSession::forgetWorker()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_fromWorker))
        disconnect(connection);
    m_fromWorker.clear();
}

void AllocationsSession::setState(State state, const QString &message)
{
    m_state = state;
    m_message = message;
    emit stateChanged(state);
}
