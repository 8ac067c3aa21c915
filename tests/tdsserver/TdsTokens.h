#pragma once

#include "tdsserver/SqlError.h"

#include <QByteArray>
#include <QString>

// Builders for the tokens of a server reply, appended to a token stream.
namespace tds::tokens {

enum DoneStatus : quint16 {
    DoneFinal = 0x0000,
    DoneMore = 0x0001,
    DoneError = 0x0002,
    DoneCount = 0x0010,
    DoneAttention = 0x0020,
};

inline constexpr char serverName[] = "TDSTEST";
// US English, case-insensitive, accent-sensitive, sort id 52 (code page 1252).
inline constexpr char collation[5] = {0x09, 0x04, char(0xD0), 0x00, 0x34};

// The statement a DONE token ends, as SQL Server numbers it.
enum Command : quint16 {
    NoStatement = 0x00,   // a login, an attention, a batch that did not compile
    SetOn = 0xB9,
    SetOff = 0xBA,
    Select = 0xC1,
};

void appendDone(QByteArray &out, quint16 status, Command command, quint64 rowCount = 0);
void appendError(QByteArray &out, const SqlError &error);
void appendInfo(QByteArray &out, int number, int state, const QString &message);
// ENVCHANGE whose new and old values are B_VARCHAR (database, language, packet size).
void appendEnvChange(QByteArray &out, quint8 type, const QString &newValue,
                     const QString &oldValue);
void appendCollationChange(QByteArray &out);
void appendLoginAck(QByteArray &out);

// A whole reply for a failed request: ERROR then DONE with the error bit.
[[nodiscard]] QByteArray errorReply(const SqlError &error, Command command);

} // namespace tds::tokens
