#pragma once

#include "tdsserver/TdsReply.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace tds {

class TlsContext;
class TlsSession;

// TDS packets over one connected socket: reads whole request messages (packets
// reassembled up to the end-of-message bit) and sends replies split at the
// negotiated packet size, watching for the client's attention while it sends.
// Once TLS is started the packets travel inside it. Does not own the socket.
class PacketChannel
{
public:
    enum PacketType : quint8 {
        SqlBatch = 0x01,
        Rpc = 0x03,
        Reply = 0x04,
        Attention = 0x06,
        TransactionManager = 0x0E,
        Login7 = 0x10,
        Prelogin = 0x12,
    };
    struct Message
    {
        quint8 type = 0;
        QByteArray payload;
    };
    enum class SendResult { Sent, Cancelled, Dropped };
    // Why the connection is of no more use, once it is not.
    enum class Failure {
        None,
        Gone,        // the client left, or the socket failed
        Malformed,   // a packet that breaks the protocol (its length, its TLS record)
        TooLarge,    // a request message larger than the limit
        Idle,        // nothing came from the client for the idle time
    };
    // Until the login sets the packet size, packets of up to the largest size a client
    // may ask for are taken.
    static constexpr int maxPacketSize = 32767;

    PacketChannel(int fd, quint16 spid);
    ~PacketChannel();

    // The TLS handshake, carried in PRELOGIN packets both ways, from the client's first
    // handshake message on; afterwards every packet travels encrypted. False when it
    // failed (the connection is then of no use).
    [[nodiscard]] bool startTls(const QByteArray &clientHandshake,
                                std::shared_ptr<const TlsContext> context);
    // Back to plain packets, as the client does after an encrypted login.
    void leaveTls();
    [[nodiscard]] bool encrypted() const { return m_tls != nullptr; }
    // Everything the client has sent, as bytes on the socket.
    [[nodiscard]] qint64 bytesReceived() const { return m_received; }

    // Replies are split at this size, and a client's packet larger than it closes the
    // connection.
    void setPacketSize(int size) { m_packetSize = m_packetLimit = size; }
    // A request message larger than maxMessageBytes fails the read (TooLarge), and so
    // does waiting more than idleTimeoutMs (unless 0) for the client to send anything.
    void setLimits(qint64 maxMessageBytes, int idleTimeoutMs)
    {
        m_maxMessageBytes = maxMessageBytes;
        m_idleTimeoutMs = idleTimeoutMs;
    }
    // The next request; empty when the peer closed, the socket failed or a limit was
    // passed (see failure()).
    [[nodiscard]] std::optional<Message> read();
    [[nodiscard]] qint64 maxMessageBytes() const { return m_maxMessageBytes; }
    [[nodiscard]] Failure failure() const { return m_failure; }
    [[nodiscard]] const QString &failureText() const { return m_failureText; }
    // Waits up to timeoutMs for the client. True when the time passed quietly;
    // false when the client sent something or went away (attention is taken in).
    [[nodiscard]] bool waitQuietly(int timeoutMs);
    [[nodiscard]] bool attentionPending() const { return m_attention; }
    // Takes in what the client sent meanwhile without waiting; true when it has
    // cancelled or gone away.
    [[nodiscard]] bool pollAttention();
    [[nodiscard]] bool peerGone() const { return m_peerGone; }

    // Sends a reply. On attention, ends it at the next cut (see endInterrupted). With
    // rowLimit >= 0 and a reply that has more rows, sends that many rows and reports
    // Dropped (the caller closes the connection).
    SendResult send(const TdsReply &reply, int rowLimit = -1);
    // A reply that is only DONE(attention), for an attention that interrupted nothing.
    bool acknowledgeAttention();
    // Called before every acknowledgement goes out, so that whoever counts attentions
    // has counted it by the time the client reads it.
    void onAcknowledge(std::function<void()> call) { m_onAcknowledge = std::move(call); }
    // Ends the reply that an attention interrupted after `sent` bytes of it (none: the
    // request had no reply yet) with a DONE, then acknowledges in a message of its own.
    bool endInterrupted(const TdsReply &reply = {}, qsizetype sent = 0);
    // After a last reply before closing: no more sending, and what the client still
    // sends is read and dropped for a moment, so that it gets to read that reply.
    void closeAfterReply();

private:
    bool sendPackets(const char *data, qsizetype size, bool last, quint8 type = Reply);
    bool writeAll(const QByteArray &bytes);
    bool writeRaw(const QByteArray &bytes);
    bool fill(bool wait);   // reads what the socket has into m_in
    bool awaitInput();
    void fail(Failure failure, const QString &why);   // the first failure stays
    void takeAttention();

    int m_fd;
    quint16 m_spid;
    int m_packetSize = 4096;
    int m_packetLimit = maxPacketSize;
    qint64 m_maxMessageBytes = std::numeric_limits<qint64>::max();
    int m_idleTimeoutMs = 0;
    Failure m_failure = Failure::None;
    QString m_failureText;
    quint8 m_packetId = 1;
    QByteArray m_in;
    QByteArray m_out;
    bool m_attention = false;
    bool m_peerGone = false;
    qint64 m_received = 0;
    std::unique_ptr<TlsSession> m_tls;
    std::function<void()> m_onAcknowledge;
};

} // namespace tds
