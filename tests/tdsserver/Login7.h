#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tds {

// The fields of a LOGIN7 request the server uses. Trailing U+0000 is trimmed from
// user, password and database (some clients pass the terminator along).
struct Login7
{
    quint32 packetSize = 4096;
    QString user;
    QString password;
    QString application;
    QString database;
    bool integrated = false;   // integrated security flag set or SSPI data present

    // Empty when the payload is too short or a field points outside it.
    [[nodiscard]] static std::optional<Login7> parse(const QByteArray &payload);
    // Undoes the password obfuscation: per byte, XOR 0xA5 then swap the nibbles.
    [[nodiscard]] static QString decodePassword(const QByteArray &bytes);
};

} // namespace tds
