/*
 * Builds TDS packets by hand and puts reply packets back together over a blocking socket. Requests
 * go through sendPacket, which adds the 8-byte header, and then sendRaw. Received bytes gather in
 * m_pending, shared by waitForData and readMessage, so what one reads ahead the other still finds.
 */
#include "tdsserver/RawTdsClient.h"

#include "tdsserver/TdsWire.h"

namespace {

constexpr int waitMs = 20000;

// Big-endian and counting the header itself; the caller must already hold at least four bytes.
quint16 packetLength(const QByteArray &in)
{
    return quint16((quint8(in[2]) << 8) | quint8(in[3]));
}

} // namespace

bool RawTdsClient::connectTo(quint16 port)
{
    m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return m_socket.waitForConnected(waitMs);
}

void RawTdsClient::sendRaw(const QByteArray &bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

bool RawTdsClient::waitForClose()
{
    while (m_socket.state() == QAbstractSocket::ConnectedState) {
        // The wait also fails when the server disconnects, so the state is checked again to tell a
        // close from a timeout. Each arrival of data starts a new wait.
        if (!m_socket.waitForReadyRead(waitMs)
            && m_socket.state() == QAbstractSocket::ConnectedState)
            return false;
        m_socket.readAll();
    }
    return true;
}

void RawTdsClient::sendPacket(quint8 type, const QByteArray &payload, bool last)
{
    using namespace tds::wire;
    QByteArray packet;
    putU8(packet, type);
    putU8(packet, last ? 0x01 : 0x00);
    // The length includes the header, so a payload may hold at most 65,527 bytes to fit the 16
    // bits.
    putU16Be(packet, quint16(payload.size() + 8));
    putU16Be(packet, 0);
    putU8(packet, 1);
    putU8(packet, 0);
    sendRaw(packet + payload);
}

// A LOGIN7 with the fixed part, user name and obfuscated password only.
void RawTdsClient::sendLogin(const QString &user, const QString &password, bool integrated)
{
    QByteArray payload(94, '\0');
    const auto put16 = [&payload](int at, int value) {
        payload[at] = char(value & 0xFF);
        payload[at + 1] = char(value >> 8);
    };
    payload[4] = 0x04;
    // Bytes 4 to 7 read little-endian as 0x74000004, which is TDS 7.4.
    payload[7] = 0x74;
    put16(8, 4096);
    payload[25] = char(integrated ? 0x80 : 0x00);
    QByteArray obfuscated;
    for (const char b : QByteArray(reinterpret_cast<const char *>(password.utf16()),
                                   password.size() * 2)) {
        const quint8 x = quint8(b);
        // Swaps the half-bytes, then XORs: 'a' is 0x61, becomes 0x16 and goes out as 0xB3; its
        // zero high byte goes out as 0xA5.
        obfuscated.append(char(quint8((x << 4) | (x >> 4)) ^ 0xA5));
    }
    const QByteArray userBytes(reinterpret_cast<const char *>(user.utf16()), user.size() * 2);
    // Every string after the fixed part, empty unless set below.
    for (int at = 36; at <= 68; at += 4)
        put16(at, 94);
    for (int at : {78, 82, 86})
        put16(at, 94);
    // Offsets are in bytes but lengths in UTF-16 units: for user "sa" the length is 2 and the
    // password starts at 94 + 4 = 98.
    put16(40, 94);
    put16(42, int(user.size()));
    put16(44, 94 + int(userBytes.size()));
    put16(46, int(password.size()));
    sendPacket(0x10, payload + userBytes + obfuscated);
}

void RawTdsClient::sendBatch(const QString &sql)
{
    using namespace tds::wire;
    QByteArray payload;
    // 22 is the total with its own four bytes; 18 is the one header: 4 for its length, 2 type, 8
    // descriptor, 4 request count.
    putU32(payload, 22);   // ALL_HEADERS: one transaction descriptor
    putU32(payload, 18);
    putU16(payload, 2);
    putU64(payload, 0);
    putU32(payload, 1);
    putUtf16(payload, sql);
    constexpr qsizetype room = 4096 - 8;   // the packet size the login asks for
    // A payload of 5,000 bytes goes as 4,088 and 912, only the second marked last. An exact
    // multiple of room gets no empty packet after it.
    for (qsizetype at = 0; at < payload.size(); at += room)
        sendPacket(0x01, payload.mid(at, room), at + room >= payload.size());
}

void RawTdsClient::sendAttention()
{
    sendPacket(0x06, {});
}

bool RawTdsClient::waitForData()
{
    if (m_pending.isEmpty() && m_socket.bytesAvailable() == 0
        && !m_socket.waitForReadyRead(waitMs))
        return false;
    m_pending += m_socket.readAll();
    return true;
}

std::optional<QByteArray> RawTdsClient::readMessage()
{
    QByteArray payload;
    for (;;) {
        while (m_pending.size() < 8 || m_pending.size() < packetLength(m_pending)) {
            // Takes what the socket has already buffered before waiting, since waitForReadyRead
            // reports only new data.
            m_pending += m_socket.readAll();
            if (m_pending.size() >= 8 && m_pending.size() >= packetLength(m_pending))
                break;
            if (!m_socket.waitForReadyRead(waitMs))
                return std::nullopt;
        }
        const int length = packetLength(m_pending);
        // A length below the header's own size could not move the loop forward; zero would remove
        // nothing.
        if (length < 8)
            return std::nullopt;
        const bool last = (quint8(m_pending[1]) & 0x01) != 0;
        payload += m_pending.mid(8, length - 8);
        // Bytes beyond this packet stay for the next round or the next call.
        m_pending.remove(0, length);
        if (last)
            return payload;
    }
}
