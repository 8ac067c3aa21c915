/*
 * Reads the login request: strings are found through offset and length pairs in a fixed part,
 * checked against the payload, then decoded from UTF-16. One bad field rejects the whole request.
 */
#include "tdsserver/Login7.h"

#include "tdsserver/TdsWire.h"

namespace tds {

using wire::getU16;
using wire::getU32;

// The highest fixed read is four bytes at 90, so this one check covers all of them.
static constexpr int fixedSize = 94;

static QString trimmedNuls(QString text)
{
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

// A (offset, character count) field of the fixed part.
static std::optional<QByteArray> field(const QByteArray &payload, int at, int unitSize)
{
    const qsizetype offset = getU16(payload, at);
    const qsizetype length = qsizetype(getU16(payload, at + 2)) * unitSize;
    // Both values come from 16 bits, so the sum cannot overflow.
    if (offset + length > payload.size())
        return std::nullopt;
    return payload.mid(offset, length);
}

static QString utf16(const QByteArray &bytes)
{
    // Takes the bytes in host order, which suits little-endian machines; an odd last byte is
    // dropped.
    return QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
}

std::optional<Login7> Login7::parse(const QByteArray &payload)
{
    if (payload.size() < fixedSize)
        return std::nullopt;
    Login7 login;
    login.packetSize = getU32(payload, 8);
    const auto user = field(payload, 40, 2);
    const auto password = field(payload, 44, 2);
    const auto application = field(payload, 48, 2);
    const auto database = field(payload, 68, 2);
    const auto sspi = field(payload, 78, 1);
    if (!user || !password || !application || !database || !sspi)
        return std::nullopt;
    login.user = trimmedNuls(utf16(*user));
    login.password = trimmedNuls(decodePassword(*password));
    login.application = utf16(*application);
    login.database = trimmedNuls(utf16(*database));
    const quint8 optionFlags2 = quint8(payload[25]);
    login.integrated = (optionFlags2 & 0x80) != 0 || !sspi->isEmpty()
                       || getU32(payload, 90) != 0;
    return login;
}

QString Login7::decodePassword(const QByteArray &bytes)
{
    QByteArray plain(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 x = quint8(bytes[i]) ^ 0xA5;
        // 0xB3 gives 0x16 after the XOR and 0x61, the letter a, after the swap.
        plain[i] = char(((x << 4) | (x >> 4)) & 0xFF);
    }
    return utf16(plain);
}

} // namespace tds
