/*
 * Checks a client's PRELOGIN, picks out its encryption request, settles what both sides will use
 * and builds the server's answer. The option table is read in 5-byte entries: an id, then a
 * big-endian offset and length. Offsets count from the start of the message, both when reading and
 * when writing.
 */
#include "tdsserver/Prelogin.h"

#include "tdsserver/TdsWire.h"

namespace tds::prelogin {

using namespace wire;

static quint16 getU16Be(const QByteArray &in, qsizetype at)
{
    return quint16((quint8(in[at]) << 8) | quint8(in[at + 1]));
}

bool wellFormed(const QByteArray &payload)
{
    qsizetype end = 0;   // of the table
    // Stepping by whole entries means a 0xFF inside an offset or length is not taken for the
    // terminator.
    while (end < payload.size() && quint8(payload[end]) != 0xFF)
        end += 5;
    if (end >= payload.size())
        return false;
    for (qsizetype at = 0; at < end; at += 5) {
        const qsizetype offset = getU16Be(payload, at + 1);
        // end is the terminator's index, so data starts at end + 1 at the earliest: with one entry
        // end is 5 and the lowest offset is 6. This holds for options without data too.
        if (offset <= end || offset + getU16Be(payload, at + 3) > payload.size())
            return false;
    }
    return true;
}

std::optional<Encryption> requestedEncryption(const QByteArray &payload)
{
    constexpr quint8 encryptionOption = 0x01;
    for (qsizetype at = 0; at + 5 <= payload.size() && quint8(payload[at]) != 0xFF; at += 5) {
        const quint16 offset = getU16Be(payload, at + 1);
        const quint16 length = getU16Be(payload, at + 3);
        // The offset is checked here as well, so the read below stays inside a payload that has
        // not been through wellFormed.
        if (quint8(payload[at]) != encryptionOption || length < 1 || offset >= payload.size())
            continue;
        const quint8 value = quint8(payload[offset]);
        if (value > quint8(Encryption::Required))
            return std::nullopt;
        return Encryption(value);
    }
    return std::nullopt;
}

// The server's setting is decided first; the client's wish counts only when that setting is Off.
// There an empty request is treated like Off and gives LoginOnly.
Agreement agree(Encryption setting, std::optional<Encryption> requested)
{
    switch (setting) {
    case Encryption::NotSupported:
        return {Encryption::NotSupported, Tls::None};
    case Encryption::Off:
        if (requested == Encryption::NotSupported)
            return {Encryption::NotSupported, Tls::None};
        if (requested == Encryption::On || requested == Encryption::Required)
            return {Encryption::On, Tls::Everything};
        return {Encryption::Off, Tls::LoginOnly};
    case Encryption::On:
    case Encryption::Required:
        break;
    }
    return {setting, Tls::Everything};
}

QByteArray reply(Encryption answer)
{
    struct Option
    {
        quint8 id;
        QByteArray data;
    };
    const Option options[] = {
        {0x00, QByteArray("\x0F\x00\x07\xD0\x00\x00", 6)},   // VERSION
        {0x01, QByteArray(1, char(answer))},                 // ENCRYPTION
        {0x02, QByteArray(1, '\x00')},                       // INSTOPT: matches
        {0x03, QByteArray()},                                // THREADID
        {0x04, QByteArray(1, '\x00')},                       // MARS off
    };
    const int count = int(std::size(options));
    // Five entries and the terminator take 26 bytes, so VERSION's data starts at 26 and
    // ENCRYPTION's, six bytes later, at 32. The empty THREADID does not move the offset, so it
    // shares 34 with MARS.
    quint16 offset = quint16(count * 5 + 1);
    QByteArray out;
    QByteArray data;
    for (const Option &o : options) {
        putU8(out, o.id);
        putU16Be(out, offset);
        putU16Be(out, quint16(o.data.size()));
        offset = quint16(offset + o.data.size());
        data.append(o.data);
    }
    putU8(out, 0xFF);
    return out + data;
}

} // namespace tds::prelogin
