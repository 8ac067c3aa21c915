#pragma once

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace tds {

// A prepared SQLite statement, finalized on destruction.
class SqliteStatement
{
public:
    SqliteStatement(sqlite3 *db, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    [[nodiscard]] bool ok() const { return m_stmt != nullptr; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] sqlite3_stmt *get() const { return m_stmt; }
    bool next();   // steps; true while there is a row

private:
    sqlite3_stmt *m_stmt = nullptr;
    QString m_error;
};

} // namespace tds
