/*
 * Writes the tokens a server reply is made of, each appended to the caller's buffer in wire order.
 * Tokens that carry a length are first assembled in a separate body, because the length precedes
 * the content. errorReply() joins an error and its closing DONE into a complete reply.
 */
#include "tdsserver/TdsTokens.h"

#include "tdsserver/TdsWire.h"

namespace tds::tokens {

using namespace wire;

// Always 13 bytes: 1 for the token, 2 for the status, 2 for the command and 8 for the row count.
void appendDone(QByteArray &out, quint16 status, Command command, quint64 rowCount)
{
    putU8(out, 0xFD);
    putU16(out, status);
    putU16(out, command);
    putU64(out, rowCount);
}

// Shared by ERROR and INFO, which differ only in the token byte and in the severity. The body's
// size must fit 16 bits, which bounds the length of the message.
static void appendMessage(QByteArray &out, quint8 token, int number, int state, int severity,
                          const QString &message)
{
    const QString server = QString::fromLatin1(serverName);
    QByteArray body;
    putU32(body, quint32(number));
    putU8(body, quint8(state));
    putU8(body, quint8(severity));
    putUsVarchar(body, message);
    putBVarchar(body, server);
    putBVarchar(body, QString());   // procedure
    putU32(body, 1);                // line
    putU8(out, token);
    putU16(out, quint16(body.size()));
    out.append(body);
}

void appendError(QByteArray &out, const SqlError &error)
{
    appendMessage(out, 0xAA, error.number, error.state, error.severity, error.message);
}

void appendInfo(QByteArray &out, int number, int state, const QString &message)
{
    appendMessage(out, 0xAB, number, state, 0, message);
}

void appendEnvChange(QByteArray &out, quint8 type, const QString &newValue,
                     const QString &oldValue)
{
    QByteArray body;
    putU8(body, type);
    putBVarchar(body, newValue);
    putBVarchar(body, oldValue);
    putU8(out, 0xE3);
    putU16(out, quint16(body.size()));
    out.append(body);
}

void appendCollationChange(QByteArray &out)
{
    putU8(out, 0xE3);
    // Type, length of the new value, its 5 bytes, and the length of an empty old value: 8 in all.
    // The lengths count bytes here, so putBVarchar() does not fit.
    putU16(out, 1 + 1 + 5 + 1);
    putU8(out, 7);
    putU8(out, 5);
    // The length is given because the collation contains a zero byte, at which a plain append
    // would stop.
    out.append(collation, 5);
    putU8(out, 0);
}

void appendLoginAck(QByteArray &out)
{
    const QString program = QStringLiteral("Microsoft SQL Server");
    QByteArray body;
    putU8(body, 1);                                      // interface: SQL
    // Here too the explicit 4 keeps the zero bytes from ending the literal early.
    body.append("\x74\x00\x00\x04", 4);                  // TDS 7.4
    putBVarchar(body, program);
    body.append("\x0F\x00\x07\xD0", 4);                  // 15.0.2000
    putU8(out, 0xAD);
    putU16(out, quint16(body.size()));
    out.append(body);
}

QByteArray errorReply(const SqlError &error, Command command)
{
    QByteArray out;
    appendError(out, error);
    appendDone(out, DoneError, command);
    return out;
}

} // namespace tds::tokens
