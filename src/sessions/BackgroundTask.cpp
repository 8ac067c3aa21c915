#include "sessions/BackgroundTask.h"

#include <QObject>
#include <QScopeGuard>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

std::atomic<int> running = 0;

// Where the worker posts: the receiver lives on the context's thread and is
// forgotten under the lock as it dies, so the worker never posts to a dead one.
class Mailbox : public BackgroundTask::Handle
{
public:
    // A call already on its way when the work is abandoned is not made.
    void post(std::function<void()> call)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_receiver)
            return;
        QMetaObject::invokeMethod(
            m_receiver,
            [this, receiver = m_receiver, call = std::move(call)] {
                if (delivers(receiver))
                    call();
            },
            Qt::QueuedConnection);
    }

    void setReceiver(QObject *receiver)
    {
        const std::lock_guard lock(m_mutex);
        m_receiver = receiver;
    }

    void end()
    {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
        m_endedChanged.notify_all();
    }

    void abandon() override
    {
        const std::lock_guard lock(m_mutex);
        if (m_receiver)
            m_receiver->deleteLater();
        m_receiver = nullptr;
    }

    bool waitFor(int milliseconds) override
    {
        std::unique_lock lock(m_mutex);
        return m_endedChanged.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                       [this] { return m_ended; });
    }

private:
    bool delivers(const QObject *receiver)
    {
        const std::lock_guard lock(m_mutex);
        return m_receiver == receiver;
    }

    std::mutex m_mutex;   // the fields below
    std::condition_variable m_endedChanged;
    QObject *m_receiver = nullptr;
    bool m_ended = false;
};

} // namespace

namespace BackgroundTask {

std::shared_ptr<Handle> start(QObject *context, std::function<void(const Post &)> work,
                              std::function<void(std::exception_ptr)> done)
{
    auto mailbox = std::make_shared<Mailbox>();
    auto *receiver = new QObject(context);
    mailbox->setReceiver(receiver);
    QObject::connect(receiver, &QObject::destroyed, [mailbox] { mailbox->setReceiver(nullptr); });
    ++running;
    std::thread([work = std::move(work), done = std::move(done), mailbox, receiver]() mutable {
        std::exception_ptr error;
        try {
            work([&mailbox](std::function<void()> call) { mailbox->post(std::move(call)); });
        } catch (...) {
            error = std::current_exception();
        }
        work = nullptr;   // what it owns goes before the end is told
        const auto ended = qScopeGuard([&mailbox] {
            --running;
            mailbox->end();
        });
        // Runs only while the receiver lives, on its thread.
        mailbox->post([receiver, done, error] {
            receiver->deleteLater();
            done(error);
        });
    }).detach();
    return mailbox;
}

int unfinished()
{
    return running;
}

} // namespace BackgroundTask
