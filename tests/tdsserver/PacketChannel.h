#pragma once

#include "tdsserver/TdsReply.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace tds {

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

    PacketChannel(int fd, quint16 spid);
    ~PacketChannel();

    // The TLS handshake, carried in PRELOGIN packets both ways, from the client's first
    // handshake message on; afterwards every packet travels encrypted. False when it
    // failed (the connection is then of no use).
    [[nodiscard]] bool startTls(const QByteArray &clientHandshake);
    // Back to plain packets, as the client does after an encrypted login.
    void leaveTls();
    [[nodiscard]] bool encrypted() const { return m_tls != nullptr; }
    // Everything the client has sent, as bytes on the socket.
    [[nodiscard]] qint64 bytesReceived() const { return m_received; }

    void setPacketSize(int size) { m_packetSize = size; }
    // The next request; empty when the peer closed or the socket failed.
    [[nodiscard]] std::optional<Message> read();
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
    // Ends the reply that an attention interrupted after `sent` bytes of it (none: the
    // request had no reply yet) with a DONE, then acknowledges in a message of its own.
    bool endInterrupted(const TdsReply &reply = {}, qsizetype sent = 0);

private:
    bool sendPackets(const char *data, qsizetype size, bool last, quint8 type = Reply);
    bool writeAll(const QByteArray &bytes);
    bool writeRaw(const QByteArray &bytes);
    bool fill(bool wait);   // reads what the socket has into m_in
    void takeAttention();

    int m_fd;
    quint16 m_spid;
    int m_packetSize = 4096;
    quint8 m_packetId = 1;
    QByteArray m_in;
    QByteArray m_out;
    bool m_attention = false;
    bool m_peerGone = false;
    qint64 m_received = 0;
    std::unique_ptr<TlsSession> m_tls;
};

} // namespace tds
