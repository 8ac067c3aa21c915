/*
 * Reads the diagnostic records that an ODBC handle holds and turns them into one DatabaseError
 * with a message, an SQLSTATE and a native number. The list from read() goes to toError(), or for
 * a failed login to toConnectError(), which recognises a few cases itself and otherwise rewords
 * what toError() gives. encryptionNotSupported() and certificateRefused() need no records: they
 * build their error from the address and, for the certificate, the reasons.
 */
#include "data/OdbcDiagnostics.h"

#include "data/OdbcApi.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <vector>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the driver manager must use UTF-16");

namespace {

QString fromWide(const SQLWCHAR *text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}

const QString genericConnectFailure = QStringLiteral("Unable to connect to data source");

bool isSpecific(const DiagnosticRecord &record)
{
    // An empty message would pass as specific here, so toError() drops empty ones before it asks.
    return record.message.compare(genericConnectFailure, Qt::CaseInsensitive) != 0;
}

// The server's "Login failed" (18456) follows the error that caused it.
constexpr int loginFailed = 18456;
// FreeTDS: "Adaptive Server connection failed".
constexpr int connectionFailed = 20002;

// A lost link says most, since nothing else will work; then the server's own
// error, the cause before the login failure; failing that, the first specific one.
qsizetype mostTelling(const QList<DiagnosticRecord> &records)
{
    const auto first = [&](auto test) -> qsizetype {
        const auto found = std::find_if(records.cbegin(), records.cend(), test);
        return found == records.cend() ? -1 : found - records.cbegin();
    };
    // All three searches run before the loop, and their order in the list is the ranking. For
    // native numbers 0, 18456, 4060 and no lost link they give -1, 2 and 1, so the result is 2:
    // the cause wins although the login failure stands before it.
    for (const qsizetype index :
         {first([](const auto &r) { return OdbcDiagnostics::isLinkLost(r.sqlState); }),
          first([](const auto &r) { return r.nativeError != 0 && r.nativeError != loginFailed; }),
          first([](const auto &r) { return r.nativeError != 0; })}) {
        if (index >= 0)
            return index;
    }
    // Reached when no link was lost and every native number is 0. An empty list also ends here, so
    // the caller must have a record before using the result as an index.
    return 0;
}

QString addressText(const ServerAddress &address)
{
    const QString port = address.port.value_or(QString());
    if (port.isEmpty())
        return QStringLiteral(" (%1)").arg(address.host);
    // Both values go in with one arg() call, so a "%2" inside the host is not taken for the port's
    // place.
    return QStringLiteral(" (%1, port %2)").arg(address.host, port);
}

// "[FreeTDS][SQL Server]Login failed" -> "Login failed".
QString withoutDriverPrefix(const QString &message)
{
    qsizetype start = 0;
    // Each round drops one bracketed group at the front, and brackets later in the text stay. A
    // "[" that is never closed ends the loop and is kept as part of the message.
    while (start < message.size() && message.at(start) == u'[') {
        const qsizetype close = message.indexOf(u']', start);
        if (close < 0)
            break;
        start = close + 1;
    }
    return message.mid(start).trimmed();
}

} // namespace

namespace OdbcDiagnostics {

QList<DiagnosticRecord> read(SQLSMALLINT handleType, SQLHANDLE handle)
{
    QList<DiagnosticRecord> records;
    // Diagnostic records are numbered from 1, and the loop ends at the first number that yields
    // none. Another ODBC call on the same handle may discard the records, so they must be read
    // straight after the failure.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        std::vector<SQLWCHAR> text(512);
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, text.data(),
                                      SQLSMALLINT(text.size()), &length);
        // The length reported is that of the whole message without its terminator, so 512 or more
        // means that the 512-unit buffer cut it. A message of 600 units is read again into 601.
        // Reading a record does not consume it, so the same number still works.
        if (rc == SQL_SUCCESS_WITH_INFO && length >= SQLSMALLINT(text.size())) {
            text.resize(size_t(length) + 1);
            rc = SQLGetDiagRecW(handleType, handle, i, state, &native, text.data(),
                                SQLSMALLINT(text.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        // Keeps the length inside the buffer, less the terminator, whatever the driver reported.
        const qsizetype used = std::min<qsizetype>(length, qsizetype(text.size()) - 1);
        records.append({fromWide(state, 5), int(native), fromWide(text.data(), used)});
    }
    return records;
}

DatabaseError toError(const QList<DiagnosticRecord> &records, const QString &fallback)
{
    QList<DiagnosticRecord> cleaned;
    for (const DiagnosticRecord &record : records) {
        DiagnosticRecord copy = record;
        copy.message = withoutDriverPrefix(record.message);
        // Compared after the prefixes are gone, so the same text from two layers counts once. The
        // first copy stays, with its own SQLSTATE and native number.
        const bool seen = std::any_of(cleaned.cbegin(), cleaned.cend(), [&](const auto &r) {
            return r.message == copy.message;
        });
        if (!copy.message.isEmpty() && !seen)
            cleaned.append(copy);
    }
    // Records may exist and still leave no text; the first one's SQLSTATE is then kept for the
    // caller.
    if (cleaned.isEmpty())
        return DatabaseError(fallback, records.isEmpty() ? QString() : records.first().sqlState);
    // The generic message goes only if something else remains, so the list cannot become empty
    // here and first() below is valid.
    if (std::any_of(cleaned.cbegin(), cleaned.cend(), isSpecific)) {
        cleaned.removeIf([](const DiagnosticRecord &r) { return !isSpecific(r); });
    }
    // The other records keep their order behind the one moved to the front.
    cleaned.move(mostTelling(cleaned), 0);
    QStringList messages;
    for (const DiagnosticRecord &record : std::as_const(cleaned))
        messages.append(record.message);
    const DiagnosticRecord &main = cleaned.first();
    return DatabaseError(messages.join(u'\n'), main.sqlState, main.nativeError);
}

DatabaseError toConnectError(const QList<DiagnosticRecord> &records,
                             const ServerAddress &address, int loginTimeoutSeconds,
                             bool windowsAuthentication)
{
    // A timeout in any record, not just the first, decides the message, ahead of the Kerberos case
    // and the rewording below.
    for (const DiagnosticRecord &record : records) {
        if (record.sqlState == u"HYT00") {
            return DatabaseError(
                QStringLiteral("Unable to connect: the server did not answer within %1 seconds")
                    .arg(loginTimeoutSeconds),
                record.sqlState, record.nativeError);
        }
    }
    DatabaseError error = toError(records, QStringLiteral("Unable to connect"));
    // FreeTDS ends a Kerberos handshake it cannot make (no ticket, no such
    // service) so, before the server hears of the login.
    if (windowsAuthentication && isUnexplainedConnectFailure(records)) {
        return DatabaseError(
            QStringLiteral("Windows Authentication failed: this machine has no Kerberos ticket "
                           "for the server's domain (or the server did not accept it). Obtain "
                           "one with kinit user@DOMAIN (your Windows user name and the domain "
                           "in capitals), or use a SQL Server login."),
            error.sqlState(), error.nativeError());
    }
    QString message = error.message();
    const QString unreachable = QStringLiteral("Adaptive Server is unavailable or does not exist");
    // Must come before the general replacements below: they would change the "Adaptive Server" in
    // this phrase, and the address would no longer be added.
    if (message.contains(unreachable)) {
        message.replace(unreachable, QStringLiteral("the server is unavailable or does not exist")
                                         + addressText(address));
    }
    // "^" matches only the start of the whole text here, so later lines are found by their "\n",
    // which "\1" puts back. What is left after this stands inside a line and gets the small "the".
    static const QRegularExpression lineStart(QStringLiteral("(^|\n)Adaptive Server"));
    message.replace(lineStart, QStringLiteral("\\1The server"));
    message.replace(QStringLiteral("Adaptive Server"), QStringLiteral("the server"));
    return DatabaseError(message, error.sqlState(), error.nativeError());
}

bool isUnexplainedConnectFailure(const QList<DiagnosticRecord> &records)
{
    const auto bare = [](const DiagnosticRecord &r) {
        return r.nativeError == 0 || r.nativeError == connectionFailed;
    };
    // An empty list passes all_of, so any_of is needed to demand a real 20002. Native numbers 0
    // and 20002 give true; 18456 and 20002 give false, since the server did answer.
    return std::all_of(records.cbegin(), records.cend(), bare)
        && std::any_of(records.cbegin(), records.cend(), [](const DiagnosticRecord &r) {
               return r.nativeError == connectionFailed;
           });
}

DatabaseError encryptionNotSupported(const ServerAddress &address)
{
    return DatabaseError(
        QStringLiteral("Unable to connect: the server does not support encryption%1. This "
                       "program logs in and sends statements only over encrypted "
                       "connections, so no login was sent. Every SQL Server since 2005 can "
                       "encrypt: if this one should, something between here and the server "
                       "may be answering in its place.")
            .arg(addressText(address)),
        QStringLiteral("08001"), connectionFailed);
}

DatabaseError certificateRefused(const ServerAddress &address, const QStringList &reasons)
{
    return DatabaseError(
        QStringLiteral("Unable to connect: the server's certificate is not trusted%1: %2. So "
                       "the server has not proved that it is the one you named, and no login "
                       "was sent. If you "
                       "know this server (many use a certificate of their own making), tick "
                       "\"Trust server certificate\" and connect again: the connection is "
                       "still encrypted, but the server's identity is then not checked.")
            .arg(addressText(address), reasons.join(QStringLiteral("; "))),
        QStringLiteral("08001"), connectionFailed);
}

bool isLinkLost(const QString &sqlState)
{
    // The prefix takes in the whole class of connection errors, such as 08001 and 08S01.
    return sqlState.startsWith(u"08") || sqlState == u"HYT00" || sqlState == u"HYT01";
}

} // namespace OdbcDiagnostics
