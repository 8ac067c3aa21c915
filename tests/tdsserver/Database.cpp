/*
 * Owns one in-memory SQLite connection and a small cache of replies built from it. Each cached
 * reply carries the data version at the time it was stored, and a lookup compares that with the
 * current one, so writers need not clear anything. Neither the connection nor the cache locks
 * itself; callers hold mutex().
 */
#include "tdsserver/Database.h"

#include "tdsserver/Interruption.h"

#include <sqlite3.h>

#include <stdexcept>

namespace tds {

Database::Database(int id, const QString &name, DatabaseState state)
    : m_id(id)
    , m_name(name)
    , m_state(state)
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY
                      | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(":memory:", &m_handle, flags, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open an in-memory SQLite database");
    // Must run before the first table is created, because SQLite fixes the encoding at that point.
    exec(QStringLiteral("PRAGMA encoding = 'UTF-16le'"));
    // A statement stops (SQLITE_INTERRUPT) once the client of the computing thread
    // has cancelled.
    sqlite3_progress_handler(
        m_handle, 1000, [](void *) { return interruption::requested() ? 1 : 0; }, nullptr);
}

Database::~Database()
{
    sqlite3_close_v2(m_handle);
}

void Database::exec(const QString &script)
{
    char *message = nullptr;
    if (sqlite3_exec(m_handle, script.toUtf8().constData(), nullptr, nullptr, &message)
        != SQLITE_OK) {
        // Copied first, because the message belongs to SQLite and is freed before the throw.
        const std::string text = message ? message : "SQLite error";
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

// Changes with every row written and every schema change.
qint64 Database::dataVersion() const
{
    sqlite3_stmt *stmt = nullptr;
    qint64 schema = 0;
    if (sqlite3_prepare_v2(m_handle, "PRAGMA schema_version", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        schema = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    // The change counter leaves out statements such as CREATE TABLE, hence the schema number above
    // bit 40. Schema 5 with 120 changed rows gives 5 * 2^40 + 120.
    return (schema << 40) ^ sqlite3_total_changes64(m_handle);
}

std::optional<TdsReply> Database::cachedReply(const QString &sql) const
{
    const auto it = m_replies.constFind(sql);
    if (it == m_replies.constEnd() || it->version != dataVersion())
        return std::nullopt;
    return it->reply;
}

void Database::cacheReply(const QString &sql, const TdsReply &reply)
{
    // Other clients sending the same text would otherwise receive the reply of an interrupted
    // computation.
    if (interruption::happened())
        return;
    constexpr qsizetype maxReplies = 16;
    // A full cache is emptied as a whole, so the next insert leaves one entry.
    if (m_replies.size() >= maxReplies)
        m_replies.clear();
    // The version is read after the statement ran: the discrepancy query may create an index, and
    // a version taken before that would not match again.
    m_replies.insert(sql, CachedReply{dataVersion(), reply});
}

const char *Database::accountingSchema()
{
    return "CREATE TABLE Client(dclink INTEGER, account NVARCHAR(50), name NVARCHAR(100));\n"
           "CREATE TABLE Vendor(dclink INTEGER, account NVARCHAR(50), name NVARCHAR(100));\n"
           "CREATE TABLE PostAR(AutoIdx INTEGER PRIMARY KEY, cAllocs TEXT);\n"
           "CREATE TABLE Allocs(module TEXT, dclink INTEGER, iFromRecID INTEGER,\n"
           "                    iToRecID INTEGER, fAmount REAL, fAmountForeign REAL);\n";
}

} // namespace tds
