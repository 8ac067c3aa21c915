/*
 * Listens on the loopback address and serves each client on a thread of its own. start() opens the
 * socket and a wake pipe and launches the accept loop, which gives every accepted socket to a
 * TdsSession. The sessions share one ServerState and the stopping flag. stop() sets that flag,
 * wakes and joins the loop, then shuts down and joins the sessions. The settings and log members
 * pass straight on to ServerState.
 */
#include "tdsserver/TdsServer.h"

#include "tdsserver/ServerState.h"
#include "tdsserver/TdsSession.h"
#include "tdsserver/TlsContext.h"

#include <atomic>
#include <list>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tds {

namespace {

// One client connection. Its thread only shuts the socket down; closing is left to whoever joins
// the thread, so the descriptor's number cannot be reused while stop() may still use it.
struct SessionSlot
{
    int fd = -1;
    std::thread thread;
    std::atomic<bool> finished = false;
};

} // namespace

struct TdsServer::Private
{
    ServerState state;
    std::mutex mutex;   // the fields below
    int listenFd = -1;
    int wakeFds[2] = {-1, -1};
    quint16 port = 0;
    quint16 nextSpid = 51;
    std::thread acceptor;
    // A list, because each session thread holds a reference to its slot, which must stay put while
    // others come and go.
    std::list<SessionSlot> sessions;
    std::atomic<bool> stopping = false;

    void acceptLoop();
    void reapFinished();
};

// The caller holds the mutex. It runs only when a new client arrives, so a finished slot may wait
// until then or until stop().
void TdsServer::Private::reapFinished()
{
    for (auto it = sessions.begin(); it != sessions.end();) {
        if (it->finished) {
            it->thread.join();
            ::close(it->fd);
            it = sessions.erase(it);
        } else {
            ++it;
        }
    }
}

void TdsServer::Private::acceptLoop()
{
    for (;;) {
        // Waits on the pipe as well, since setting a flag would not wake a thread blocked on the
        // socket.
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFds[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents != 0 || stopping)
            return;
        const int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd < 0)
            continue;
        std::lock_guard lock(mutex);
        reapFinished();
        SessionSlot &slot = sessions.emplace_back();
        slot.fd = fd;
        const quint16 spid = nextSpid++;
        slot.thread = std::thread([this, &slot, spid] {
            TdsSession(slot.fd, spid, state, stopping).run();
            ::shutdown(slot.fd, SHUT_RDWR);
            // Must be the thread's last step: from here on reapFinished() may join it and erase
            // the slot.
            slot.finished = true;
        });
    }
}

TdsServer::TdsServer()
    : d(std::make_unique<Private>())
{
}

TdsServer::~TdsServer()
{
    stop();
}

quint16 TdsServer::start(quint16 port)
{
    stop();
    (void)d->state.tls();   // the certificate, made now rather than by a first client
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    // Lets the same port be bound again soon after stop(), while old connections linger in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // getsockname() replaces the requested port with the real one, which matters when port 0 was
    // asked for.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(fd, 64) != 0
        || getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("TdsServer: cannot listen on 127.0.0.1:"
                                 + std::to_string(port));
    }
    if (::pipe2(d->wakeFds, O_CLOEXEC) != 0) {
        ::close(fd);
        throw std::runtime_error("TdsServer: cannot create a pipe");
    }
    std::lock_guard lock(d->mutex);
    d->stopping = false;
    d->listenFd = fd;
    d->port = ntohs(address.sin_port);
    // Started last, because the loop reads listenFd and wakeFds without taking the mutex.
    d->acceptor = std::thread([this] { d->acceptLoop(); });
    return d->port;
}

void TdsServer::stop()
{
    // A joinable acceptor marks a running server, so stopping twice, or before any start, does
    // nothing.
    if (!d->acceptor.joinable())
        return;
    d->stopping = true;
    const char byte = 0;
    [[maybe_unused]] const auto written = ::write(d->wakeFds[1], &byte, 1);
    // Joined before the mutex is taken: the loop may need it to add a session, and holding it here
    // would deadlock.
    d->acceptor.join();
    std::lock_guard lock(d->mutex);
    ::close(d->listenFd);
    ::close(d->wakeFds[0]);
    ::close(d->wakeFds[1]);
    d->listenFd = -1;
    // All sockets are shut down before the first join, so the sessions wind down together rather
    // than one after another.
    for (SessionSlot &slot : d->sessions)
        ::shutdown(slot.fd, SHUT_RDWR);
    for (SessionSlot &slot : d->sessions) {
        slot.thread.join();
        ::close(slot.fd);
    }
    d->sessions.clear();
}

quint16 TdsServer::port() const
{
    std::lock_guard lock(d->mutex);
    return d->port;
}

void TdsServer::addLogin(const QString &user, const QString &password,
                         const QString &defaultDatabase)
{
    d->state.addLogin(user, password, defaultDatabase);
}

void TdsServer::addDatabase(const QString &name, const QString &script, DatabaseState state)
{
    d->state.addDatabase(name, state,
                         QString::fromLatin1(Database::accountingSchema()) + u'\n' + script);
}

void TdsServer::setDatabaseState(const QString &name, DatabaseState state)
{
    // An unknown name is ignored here, whereas exec() throws.
    if (Database *db = d->state.database(name))
        db->setState(state);
}

void TdsServer::exec(const QString &database, const QString &script)
{
    Database *db = d->state.database(database);
    if (!db)
        throw std::runtime_error("TdsServer: no database " + database.toStdString());
    // Held for the whole script, to keep it apart from other users of this mutex.
    std::lock_guard lock(db->mutex());
    db->exec(script);
}

sqlite3 *TdsServer::sqliteHandle(const QString &database)
{
    Database *db = d->state.database(database);
    return db ? db->handle() : nullptr;
}

void TdsServer::setFaults(const Faults &faults)
{
    d->state.setFaults(faults);
}

void TdsServer::setLimits(const Limits &limits)
{
    d->state.setLimits(limits);
}

void TdsServer::setCloseLog(std::function<void(int connection, const QString &why)> log)
{
    d->state.setCloseLog(std::move(log));
}

QList<LoginRecord> TdsServer::logins() const
{
    return d->state.logins();
}

QStringList TdsServer::batches() const
{
    return d->state.batches();
}

void TdsServer::setCertificate(const ServerCertificate &certificate)
{
    d->state.setTls(std::make_shared<const TlsContext>(certificate));
}

QStringList TdsServer::settingBatches() const
{
    return d->state.settingBatches();
}

void TdsServer::setEncryption(Encryption encryption)
{
    d->state.setEncryption(encryption);
}

QList<ConnectionRecord> TdsServer::connections() const
{
    return d->state.connections();
}

int TdsServer::attentions() const
{
    return d->state.attentions();
}

void TdsServer::clearLog()
{
    d->state.clearLog();
}

} // namespace tds
