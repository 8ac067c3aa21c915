#include "data/EncryptionProbe.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QTcpSocket>

namespace {

constexpr char preloginType = 0x12;
constexpr quint8 encryptionOption = 0x01;
constexpr quint8 encryptionNotSupported = 0x02;
constexpr int headerSize = 8;

quint16 bigEndian16(const QByteArray &bytes, qsizetype at)
{
    return quint16((quint8(bytes[at]) << 8) | quint8(bytes[at + 1]));
}

// VERSION and ENCRYPTION (on), as a client that wants encryption asks.
QByteArray preloginRequest()
{
    static const char message[] = {
        preloginType, 0x01, 0x00, 0x1A, 0x00, 0x00, 0x01, 0x00,   // header, 26 bytes
        0x00, 0x00, 0x0B, 0x00, 0x06,                             // VERSION at 11, 6 bytes
        0x01, 0x00, 0x11, 0x00, 0x01,                             // ENCRYPTION at 17, 1 byte
        char(0xFF),
        0x09, 0x00, 0x00, 0x00, 0x00, 0x00,                       // version 9.0.0.0
        0x01,                                                     // encryption on
    };
    return QByteArray(message, sizeof message);
}

// The ENCRYPTION value of a PRELOGIN answer's option list.
int encryptionValue(const QByteArray &payload)
{
    for (qsizetype at = 0; at + 5 <= payload.size() && quint8(payload[at]) != 0xFF; at += 5) {
        const quint16 offset = bigEndian16(payload, at + 1);
        if (quint8(payload[at]) == encryptionOption && bigEndian16(payload, at + 3) >= 1
            && offset < payload.size())
            return quint8(payload[offset]);
    }
    return -1;
}

} // namespace

namespace EncryptionProbe {

bool serverCannotEncrypt(const QString &host, quint16 port, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(preloginRequest());
    QByteArray reply;
    // One packet holds the whole answer.
    while (reply.size() < headerSize || reply.size() < bigEndian16(reply, 2)) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
        reply += socket.readAll();
    }
    const qsizetype length = bigEndian16(reply, 2);
    if (length < headerSize)
        return false;
    return encryptionValue(reply.mid(headerSize, length - headerSize))
           == encryptionNotSupported;
}

} // namespace EncryptionProbe
