/*
 * Prepares one SQL text and steps through its rows; a failed prepare leaves a null handle and
 * keeps SQLite's message.
 */
#include "tdsserver/SqliteStatement.h"

#include <sqlite3.h>

namespace tds {

SqliteStatement::SqliteStatement(sqlite3 *db, const QString &sql)
{
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_stmt, nullptr) != SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

bool SqliteStatement::next()
{
    // An error ends the rows just as SQLITE_DONE does.
    return sqlite3_step(m_stmt) == SQLITE_ROW;
}

} // namespace tds
