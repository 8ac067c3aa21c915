#include "widgets/BackgroundTask.h"

#include <QObject>
#include <QScopeGuard>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Where the worker posts its end: the receiver lives on the window's thread and
// is forgotten under the lock as it dies, so the worker never posts to a dead one.
struct Mailbox
{
    std::mutex mutex;
    QObject *receiver = nullptr;
};

std::atomic<int> running = 0;

} // namespace

namespace BackgroundTask {

void start(QObject *context, std::function<void()> work,
           std::function<void(std::exception_ptr)> done)
{
    auto mailbox = std::make_shared<Mailbox>();
    auto *receiver = new QObject(context);
    mailbox->receiver = receiver;
    QObject::connect(receiver, &QObject::destroyed, [mailbox] {
        const std::lock_guard lock(mailbox->mutex);
        mailbox->receiver = nullptr;
    });
    ++running;
    std::thread([work = std::move(work), done = std::move(done), mailbox]() mutable {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        work = nullptr;   // what it owns goes before the end is told
        const auto ended = qScopeGuard([] { --running; });
        const std::lock_guard lock(mailbox->mutex);
        if (QObject *receiver = mailbox->receiver) {
            QMetaObject::invokeMethod(
                receiver,
                [receiver, done, error] {
                    receiver->deleteLater();
                    done(error);
                },
                Qt::QueuedConnection);
        }
    }).detach();
}

int unfinished()
{
    return running;
}

} // namespace BackgroundTask
