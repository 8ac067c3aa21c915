#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Little helpers that append TDS wire values to a byte buffer. Integers are
// little-endian unless the name says otherwise; strings are UTF-16LE.
namespace tds::wire {

inline void putU8(QByteArray &out, quint8 v)
{
    out.append(char(v));
}

inline void putU16(QByteArray &out, quint16 v)
{
    const char b[2] = {char(v & 0xFF), char(v >> 8)};
    out.append(b, 2);
}

inline void putU16Be(QByteArray &out, quint16 v)
{
    const char b[2] = {char(v >> 8), char(v & 0xFF)};
    out.append(b, 2);
}

inline void putU32(QByteArray &out, quint32 v)
{
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                       char(v >> 24)};
    out.append(b, 4);
}

inline void putU64(QByteArray &out, quint64 v)
{
    putU32(out, quint32(v & 0xFFFFFFFFu));
    putU32(out, quint32(v >> 32));
}

inline void putUtf16(QByteArray &out, const QString &text)
{
    // QString holds UTF-16 in host order; this code runs on little-endian hosts only.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// BYTE character count + UTF-16LE.
inline void putBVarchar(QByteArray &out, const QString &text)
{
    putU8(out, quint8(text.size()));
    putUtf16(out, text);
}

// USHORT character count + UTF-16LE.
inline void putUsVarchar(QByteArray &out, const QString &text)
{
    putU16(out, quint16(text.size()));
    putUtf16(out, text);
}

inline quint16 getU16(const QByteArray &in, qsizetype at)
{
    return quint16(quint8(in[at]) | (quint8(in[at + 1]) << 8));
}

inline quint32 getU32(const QByteArray &in, qsizetype at)
{
    return quint32(getU16(in, at)) | (quint32(getU16(in, at + 2)) << 16);
}

} // namespace tds::wire
