/*
 * Answers SQL Server Resolution Protocol requests over UDP on the loopback address from one worker
 * thread. start() opens the socket and a wake pipe and launches run(), which polls both, hands a
 * received datagram to answer() and sends the datagrams it gets back, in order, to the sender. The
 * setters and the request log share a mutex with answer(), so a new setting counts from the next
 * request answered. stop() wakes the thread through the pipe, joins it, and only then closes the
 * descriptors the thread was using.
 */
#include "tdsserver/ssrp/SsrpResponder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace tds {

namespace {

constexpr char requestBroadcast = 0x02;
constexpr char requestUnicast = 0x03;
constexpr char requestInstance = 0x04;
constexpr char requestDac = 0x0F;
constexpr char replyType = 0x05;

// Reads errno, so it has to be called before another system call, such as a close(), can overwrite
// it.
std::runtime_error systemError(const char *what)
{
    return std::runtime_error(std::string("SSRP responder: ") + what + ": "
                              + std::strerror(errno));
}

// The name of a 04 or 0F 01 request: the bytes after the prefix, up to a NUL.
QString requestedName(const QByteArray &request, int prefixLength)
{
    QByteArray name = request.mid(prefixLength);
    const int end = name.indexOf('\0');
    if (end >= 0)
        name.truncate(end);
    return QString::fromLatin1(name);
}

} // namespace

struct SsrpResponder::Private
{
    // Guards instances, replies, dacPort and requests, which the worker thread and the callers
    // share.
    mutable std::mutex mutex;
    QList<SsrpInstance> instances;
    QList<QByteArray> replies;
    quint16 dacPort = 0;
    QList<QByteArray> requests;

    int socket = -1;
    // stop() writes to end 1 and run() polls end 0. A value of -1 marks a descriptor that is not
    // open.
    int wakePipe[2] = {-1, -1};
    quint16 port = 0;
    std::thread thread;

    void run();
    QList<QByteArray> answer(const QByteArray &request);
    const SsrpInstance *findInstance(const QString &name) const;
    void closeAll();
};

// Call it with the mutex held, and use the pointer only while it stays held: setInstances()
// replaces the list it points into.
const SsrpInstance *SsrpResponder::Private::findInstance(const QString &name) const
{
    for (const SsrpInstance &instance : instances) {
        if (instance.instanceName.compare(name, Qt::CaseInsensitive) == 0)
            return &instance;
    }
    return nullptr;
}

QList<QByteArray> SsrpResponder::Private::answer(const QByteArray &request)
{
    // Logging the request and choosing its answer happen under one lock, so once requestCount()
    // shows a request, a later setReplies() can no longer change its answer.
    std::lock_guard lock(mutex);
    requests.append(request);
    if (request.isEmpty())
        return {};
    switch (request.at(0)) {
    case requestBroadcast:
    case requestUnicast:
        return replies;
    case requestInstance:
        if (const SsrpInstance *instance = findInstance(requestedName(request, 1)))
            return {encodeReply({*instance})};
        return {};
    case requestDac:
        if (dacPort != 0 && request.size() > 1 && request.at(1) == 0x01
            && findInstance(requestedName(request, 2))) {
            // The explicit 4 is needed because the literal contains a NUL, at which the
            // one-argument constructor would stop. The port follows low byte first: 0x1234 is sent
            // as 34 12.
            QByteArray reply("\x05\x06\x00\x01", 4);
            reply.append(char(dacPort & 0xFF));
            reply.append(char(dacPort >> 8));
            return {reply};
        }
        return {};
    default:
        return {};
    }
}

void SsrpResponder::Private::run()
{
    // Larger than the biggest UDP payload, so no datagram is cut.
    QByteArray buffer(65536, Qt::Uninitialized);
    pollfd fds[2] = {{socket, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The pipe is checked before the socket, so a stop wins over requests still waiting.
        if (fds[1].revents != 0)
            return;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t received = ::recvfrom(socket, buffer.data(), buffer.size(), 0,
                                            reinterpret_cast<sockaddr *>(&from),
                                            &fromLength);
        // A zero-length datagram is not a failure: it reaches answer() as an empty request, which
        // is logged and gets no reply.
        if (received < 0)
            continue;
        const QList<QByteArray> datagrams
            = answer(QByteArray(buffer.constData(), qsizetype(received)));
        for (const QByteArray &datagram : datagrams) {
            ::sendto(socket, datagram.constData(), size_t(datagram.size()), 0,
                     reinterpret_cast<const sockaddr *>(&from), fromLength);
        }
    }
}

void SsrpResponder::Private::closeAll()
{
    for (int *fd : {&socket, &wakePipe[0], &wakePipe[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

SsrpResponder::SsrpResponder()
    : d(std::make_unique<Private>())
{
}

SsrpResponder::~SsrpResponder()
{
    stop();
}

quint16 SsrpResponder::start(quint16 port)
{
    stop();
    d->socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (d->socket < 0)
        throw systemError("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(d->socket, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::getsockname(d->socket, reinterpret_cast<sockaddr *>(&address), &length) != 0
        || ::pipe2(d->wakePipe, O_CLOEXEC) != 0) {
        // Built before closeAll(), whose close() calls may change errno.
        const std::runtime_error error = systemError("bind 127.0.0.1");
        d->closeAll();
        throw error;
    }
    d->port = ntohs(address.sin_port);
    // Started last, because run() reads the descriptors without the mutex.
    d->thread = std::thread([this] { d->run(); });
    return d->port;
}

void SsrpResponder::stop()
{
    if (d->thread.joinable()) {
        // Both ends are ours and the pipe is empty: only a signal can interrupt.
        const char wake = 0;
        while (::write(d->wakePipe[1], &wake, 1) < 0 && errno == EINTR) {
        }
        d->thread.join();
    }
    d->closeAll();
    d->port = 0;
}

quint16 SsrpResponder::port() const
{
    return d->port;
}

void SsrpResponder::setInstances(const QList<SsrpInstance> &instances, int perReply)
{
    QList<QByteArray> replies;
    // Five instances with perReply 2 give datagrams of 2, 2 and 1. An empty list gives none, so 02
    // and 03 then meet silence.
    const qsizetype step = perReply > 0 ? perReply : qMax<qsizetype>(instances.size(), 1);
    for (qsizetype i = 0; i < instances.size(); i += step)
        replies.append(encodeReply(instances.mid(i, step)));
    std::lock_guard lock(d->mutex);
    d->instances = instances;
    d->replies = replies;
}

void SsrpResponder::setReplies(const QList<QByteArray> &datagrams)
{
    std::lock_guard lock(d->mutex);
    d->replies = datagrams;
}

void SsrpResponder::setDacPort(quint16 port)
{
    std::lock_guard lock(d->mutex);
    d->dacPort = port;
}

int SsrpResponder::requestCount() const
{
    std::lock_guard lock(d->mutex);
    return int(d->requests.size());
}

QList<QByteArray> SsrpResponder::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->requests;
}

void SsrpResponder::clearRequests()
{
    std::lock_guard lock(d->mutex);
    d->requests.clear();
}

QByteArray SsrpResponder::instanceText(const SsrpInstance &instance)
{
    return "ServerName;" + instance.serverName.toLatin1()
           + ";InstanceName;" + instance.instanceName.toLatin1()
           + ";IsClustered;No;Version;" + instance.version.toLatin1()
           + ";tcp;" + QByteArray::number(instance.tcpPort) + ";;";
}

QByteArray SsrpResponder::encodeReply(const QList<SsrpInstance> &instances)
{
    QByteArray text;
    for (const SsrpInstance &instance : instances)
        text += instanceText(instance);
    QByteArray reply(1, replyType);
    // Low byte first: a text of 172 bytes is announced as AC 00. Just 16 bits are written, so the
    // text has to stay below 65,536 bytes.
    reply.append(char(text.size() & 0xFF));
    reply.append(char((text.size() >> 8) & 0xFF));
    return reply + text;
}

} // namespace tds
