/*
 * Carries TDS messages over a socket, splitting them into packets on the way out and joining them
 * on the way in. Received bytes pass through fill(), decrypted when TLS is on, into m_in, from
 * which read() takes whole messages and takeAttention() takes cancel requests. Outgoing data goes
 * through sendPackets() into m_out, then writeAll() and writeRaw(). send() watches for an
 * attention between chunks and acknowledges it. The first failure is kept as the reason, and
 * m_peerGone records that the connection is of no more use.
 */
#include "tdsserver/PacketChannel.h"

#include "tdsserver/TdsTokens.h"
#include "tdsserver/TlsSession.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace tds {

static constexpr int headerSize = 8;
static constexpr qsizetype sendChunk = 64 * 1024;
// How long a connection closed after a refusal keeps reading, so that what the client
// still sends does not reset the connection before it has read the refusal.
static constexpr int closeGraceMs = 1000;

PacketChannel::PacketChannel(int fd, quint16 spid)
    : m_fd(fd)
    , m_spid(spid)
{
    // Each message leaves at once: an interrupted reply's end and the acknowledgement
    // after it would otherwise wait for the client's delayed ACK.
    const int yes = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

PacketChannel::~PacketChannel() = default;

// Runs the handshake with its TLS data wrapped in prelogin packets both ways. m_tls stays unset
// until it is done, so read() and sendPackets() still work on the plain socket meanwhile.
bool PacketChannel::startTls(const QByteArray &clientHandshake,
                             std::shared_ptr<const TlsContext> context)
{
    std::unique_ptr<TlsSession> tls;
    try {
        tls = std::make_unique<TlsSession>(std::move(context));
    } catch (const std::runtime_error &) {
        return false;
    }
    QByteArray fromClient = clientHandshake;
    for (;;) {
        QByteArray toClient;
        const TlsSession::Step step = tls->handshake(fromClient, &toClient);
        // Sent before the step is looked at, since a finished or failed handshake may still have
        // bytes for the client.
        if (!toClient.isEmpty()
            && !sendPackets(toClient.constData(), toClient.size(), true, Prelogin))
            return false;
        if (step == TlsSession::Step::Done)
            break;
        const auto message = step == TlsSession::Step::Failed ? std::nullopt : read();
        if (!message || message->type != Prelogin)
            return false;
        fromClient = message->payload;
    }
    m_tls = std::move(tls);
    // Whatever followed the last handshake packet is already encrypted, so it is taken out of m_in
    // and put back decrypted.
    const QByteArray early = std::exchange(m_in, QByteArray());
    return m_tls->decrypt(early.constData(), early.size(), &m_in);
}

// Needs a running TLS session. Its unread bytes go behind the input already decrypted, before the
// session is dropped; from then on both directions are plain.
void PacketChannel::leaveTls()
{
    m_in += m_tls->takeUnread();
    m_tls.reset();
}

// The length is big-endian and includes the header: bytes 02 10 mean 528. At least four bytes must
// be present.
static quint16 packetLength(const QByteArray &in, qsizetype at)
{
    return quint16((quint8(in[at + 2]) << 8) | quint8(in[at + 3]));
}

void PacketChannel::fail(Failure failure, const QString &why)
{
    // Later failures are usually consequences of the first, so they do not replace it.
    if (m_failure != Failure::None)
        return;
    m_failure = failure;
    m_failureText = why;
}

// Waits up to the idle limit for the client to send something; false (and the
// connection failed) when it sent nothing all that time.
bool PacketChannel::awaitInput()
{
    if (m_idleTimeoutMs <= 0)
        return true;
    pollfd p{m_fd, POLLIN, 0};
    int r = 0;
    do {
        r = poll(&p, 1, m_idleTimeoutMs);
    } while (r < 0 && errno == EINTR);
    // An error from poll also counts as input here, as the recv that follows reports it.
    if (r != 0)
        return true;
    m_peerGone = true;
    fail(Failure::Idle, QStringLiteral("the client sent nothing for %1 ms")
                            .arg(m_idleTimeoutMs));
    return false;
}

// Does one successful receive. True means bytes came from the socket, not that a packet is
// complete, so callers check m_in again. Without wait, false may just mean nothing was there;
// m_peerGone tells the difference.
bool PacketChannel::fill(bool wait)
{
    if (wait && !awaitInput())
        return false;
    char buffer[16384];
    for (;;) {
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, wait ? 0 : MSG_DONTWAIT);
        if (n > 0) {
            m_received += n;
            if (!m_tls)
                m_in.append(buffer, n);
            else if (!m_tls->decrypt(buffer, n, &m_in)) {
                fail(Failure::Malformed, QStringLiteral("the client sent data that TLS "
                                                        "does not accept"));
                break;
            }
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        fail(Failure::Gone, n == 0 ? QStringLiteral("the client closed the connection")
                                   : QStringLiteral("receiving failed: %1")
                                         .arg(QString::fromLocal8Bit(strerror(errno))));
        break;
    }
    m_peerGone = true;
    return false;
}

// Takes attention packets at the front of the input.
void PacketChannel::takeAttention()
{
    while (m_in.size() >= headerSize && quint8(m_in[0]) == Attention) {
        // Removing at least a header guarantees progress even when the packet claims length 0.
        m_in.remove(0, qMax<qsizetype>(headerSize, packetLength(m_in, 0)));
        m_attention = true;
    }
}

// Joins packets until one has the end bit. The message takes the type of its first packet.
std::optional<PacketChannel::Message> PacketChannel::read()
{
    Message message;
    bool first = true;
    for (;;) {
        while (m_in.size() < headerSize) {
            if (!fill(true))
                return std::nullopt;
        }
        const qsizetype length = packetLength(m_in, 0);
        // Checked before waiting for the body, since a length below the header would make the
        // payload size negative.
        if (length < headerSize || length > m_packetLimit) {
            m_peerGone = true;
            fail(Failure::Malformed,
                 length < headerSize
                     ? QStringLiteral("the client sent a packet length of %1 bytes, shorter "
                                      "than the header").arg(length)
                     : QStringLiteral("the client sent a packet of %1 bytes, larger than the "
                                      "packet size %2").arg(length).arg(m_packetLimit));
            return std::nullopt;
        }
        // Also checked before the body is read, so an oversized message is not collected first.
        // m_peerGone stays unset, as the client can still be sent an answer.
        if (message.payload.size() + length - headerSize > m_maxMessageBytes) {
            fail(Failure::TooLarge, QStringLiteral("the client sent a message of more than "
                                                   "%1 bytes")
                                        .arg(m_maxMessageBytes));
            return std::nullopt;
        }
        while (m_in.size() < length) {
            if (!fill(true))
                return std::nullopt;
        }
        const quint8 type = quint8(m_in[0]);
        const bool last = (quint8(m_in[1]) & 0x01) != 0;
        if (first)
            message.type = type;
        first = false;
        message.payload.append(m_in.constData() + headerSize, length - headerSize);
        m_in.remove(0, length);
        if (last) {
            // The caller now holds this attention as a message, so the flag must not also cancel a
            // later reply.
            if (message.type == Attention)
                m_attention = false;
            return message;
        }
    }
}

// True only when the whole time passed without input. An attention, other data, a closed
// connection or a poll error all give false.
bool PacketChannel::waitQuietly(int timeoutMs)
{
    takeAttention();   // it may have come in with the request
    if (m_attention)
        return false;
    pollfd p{m_fd, POLLIN, 0};
    int r = 0;
    do {
        r = poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return true;
    fill(false);
    takeAttention();
    return false;
}

bool PacketChannel::writeAll(const QByteArray &bytes)
{
    if (!m_tls)
        return writeRaw(bytes);
    QByteArray records;
    if (m_tls->encrypt(bytes.constData(), bytes.size(), &records))
        return writeRaw(records);
    m_peerGone = true;
    fail(Failure::Gone, QStringLiteral("TLS encryption failed"));
    return false;
}

bool PacketChannel::writeRaw(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE and could end
        // the process. A partial send is continued from where it stopped.
        const ssize_t n = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done),
                                 MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_peerGone = true;
            fail(Failure::Gone, QStringLiteral("sending failed: %1")
                                    .arg(QString::fromLocal8Bit(strerror(errno))));
            return false;
        }
        done += n;
    }
    return true;
}

// Frames data as packets of at most m_packetSize bytes. With 4096, 10000 bytes become payloads of
// 4088, 4088 and 1824. Only with last set does the final packet get the end bit; otherwise the
// message stays open for the next call.
bool PacketChannel::sendPackets(const char *data, qsizetype size, bool last, quint8 type)
{
    const qsizetype room = m_packetSize - headerSize;
    qsizetype at = 0;
    // The loop runs at least once, so an empty message still sends a header.
    do {
        const qsizetype n = qMin(room, size - at);
        const bool end = last && at + n == size;
        const quint16 length = quint16(n + headerSize);
        const char header[headerSize] = {char(type), char(end ? 0x01 : 0x00),
                                         char(length >> 8), char(length & 0xFF),
                                         char(m_spid >> 8), char(m_spid & 0xFF),
                                         char(m_packetId), 0};
        m_packetId = quint8(m_packetId == 255 ? 0 : m_packetId + 1);
        m_out.append(header, headerSize);
        m_out.append(data + at, n);
        at += n;
        // Packets are gathered to save system calls, but none is left in m_out when the call
        // succeeds.
        if (m_out.size() >= sendChunk || end || at == size) {
            if (!writeAll(m_out))
                return false;
            m_out.clear();
        }
    } while (at < size);
    // Numbering starts over with each message, but continues over the calls that make up one.
    if (last)
        m_packetId = 1;
    return true;
}

PacketChannel::SendResult PacketChannel::send(const TdsReply &reply, int rowLimit)
{
    const QByteArray &tokens = reply.tokens;
    // cuts has one more entry than there are rows, so cuts[rowLimit] is where that many rows end.
    // A negative limit means none.
    const qsizetype rows = qMax<qsizetype>(0, qsizetype(reply.cuts.size()) - 1);
    const bool drop = rowLimit >= 0 && rowLimit < rows;
    const qsizetype end = drop ? reply.cuts[rowLimit] : tokens.size();
    // Sends whole packets, one chunk at a time, looking for attention in between.
    const qsizetype step =
        qMax<qsizetype>(1, sendChunk / m_packetSize) * (m_packetSize - headerSize);
    qsizetype sent = 0;
    while (sent < end) {
        if (pollAttention()) {
            if (m_peerGone)
                return SendResult::Dropped;
            // A reply that is to be dropped anyway ignores the attention and runs on to its row
            // limit.
            if (!drop)
                return endInterrupted(reply, sent) ? SendResult::Cancelled
                                                   : SendResult::Dropped;
        }
        const qsizetype n = qMin(step, end - sent);
        if (!sendPackets(tokens.constData() + sent, n, !drop && sent + n == end))
            return SendResult::Dropped;
        sent += n;
    }
    // The end bit was never sent, so the client is left with an unfinished reply.
    if (drop)
        return SendResult::Dropped;
    // An empty reply never enters the loop, so an attention taken earlier is answered here.
    if (m_attention)
        return acknowledgeAttention() ? SendResult::Cancelled : SendResult::Dropped;
    return SendResult::Sent;
}

// A client that reads replies message by message takes the first message after its
// request as that request's reply, and the acknowledgement only from a message of its
// own. So the interrupted reply is ended first, at the next row boundary, by a DONE of
// its own (alone when none of the reply was sent), whatever moment the attention came.
bool PacketChannel::endInterrupted(const TdsReply &reply, qsizetype sent)
{
    qsizetype stop = sent;
    if (sent > 0) {
        // With cuts at 100, 250 and 400 and 300 bytes sent, the next boundary is 400, so 100 more
        // bytes go out before the DONE. Past the last cut the reply is simply finished. The search
        // needs ascending cuts.
        const auto cut = std::lower_bound(reply.cuts.begin(), reply.cuts.end(), sent);
        stop = cut == reply.cuts.end() ? reply.tokens.size() : *cut;
    }
    QByteArray rest = reply.tokens.mid(sent, stop - sent);
    // A reply sent to its very end brings its own closing tokens and gets no extra DONE.
    if (sent == 0 || stop < reply.tokens.size())
        tokens::appendDone(rest, tokens::DoneFinal, tokens::NoStatement);
    return sendPackets(rest.constData(), rest.size(), true) && acknowledgeAttention();
}

bool PacketChannel::pollAttention()
{
    // Does not block; the result is read from the flags, because fill() also returns false when
    // nothing has arrived.
    fill(false);
    takeAttention();
    return m_attention || m_peerGone;
}

bool PacketChannel::acknowledgeAttention()
{
    m_attention = false;
    // Called before the acknowledgement leaves, so its effects are in place when the client sees
    // it.
    if (m_onAcknowledge)
        m_onAcknowledge();
    QByteArray done;
    tokens::appendDone(done, tokens::DoneAttention, tokens::NoStatement);
    return sendPackets(done.constData(), done.size(), true);
}

void PacketChannel::closeAfterReply()
{
    ::shutdown(m_fd, SHUT_WR);
    using Clock = std::chrono::steady_clock;
    // A fixed deadline: a client that keeps sending cannot prolong it.
    const auto until = Clock::now() + std::chrono::milliseconds(closeGraceMs);
    char buffer[16384];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - Clock::now()).count();
        pollfd p{m_fd, POLLIN, 0};
        // Ends at the deadline, on an error, or when the client closes its side; what arrives is
        // thrown away.
        if (left <= 0 || poll(&p, 1, int(left)) <= 0
            || recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0)
            return;
    }
}

} // namespace tds
