#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace tds {

// One SQL Server instance as the browser service describes it.
struct SsrpInstance
{
    QString serverName;
    QString instanceName = QStringLiteral("MSSQLSERVER");
    QString version = QStringLiteral("16.0.1000.6");
    quint16 tcpPort = 1433;
};

// A SQL Server Resolution Protocol responder on 127.0.0.1, answering on a thread
// of its own:
//   02, 03             every instance: the configured replies (none: silence)
//   04 name 00         that instance's own reply, or silence
//   0F 01 name 00      05 06 00 01 + DAC port, when a DAC port is set
// All members thread-safe.
class SsrpResponder
{
public:
    SsrpResponder();
    ~SsrpResponder();   // stops

    // Binds 127.0.0.1; port 0 picks a free one. Returns the port. Throws
    // std::runtime_error when the port cannot be bound.
    quint16 start(quint16 port = 0);
    void stop();
    [[nodiscard]] quint16 port() const;

    // The known instances. The all-instances requests get them in one datagram
    // (or perReply instances to a datagram when perReply > 0), unless
    // setReplies() overrides that answer.
    void setInstances(const QList<SsrpInstance> &instances, int perReply = 0);
    // The datagrams sent, in this order, for 02 and 03, as they are: malformed,
    // truncated or oversized ones included (at most 65,507 bytes each).
    void setReplies(const QList<QByteArray> &datagrams);
    void setDacPort(quint16 port);   // 0: DAC requests get no answer

    [[nodiscard]] int requestCount() const;
    [[nodiscard]] QList<QByteArray> requests() const;   // as received, in order
    void clearRequests();

    // "ServerName;HOST;InstanceName;...;tcp;PORT;;"
    [[nodiscard]] static QByteArray instanceText(const SsrpInstance &instance);
    // 05, the text's length (16 bits, little-endian), the instances' texts.
    [[nodiscard]] static QByteArray encodeReply(const QList<SsrpInstance> &instances);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tds
