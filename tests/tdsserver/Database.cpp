#include "Database.h"

#include <sqlite3.h>

#include <stdexcept>

namespace tds {

Database::Database(int id, const QString &name, DatabaseState state)
    : m_id(id)
    , m_name(name)
    , m_state(state)
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY
                      | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(":memory:", &m_handle, flags, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open an in-memory SQLite database");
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
        const std::string text = message ? message : "SQLite error";
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

const char *Database::accountingSchema()
{
    return "CREATE TABLE Client(dclink INTEGER, account NVARCHAR(50), name NVARCHAR(100));\n"
           "CREATE TABLE Vendor(dclink INTEGER, account NVARCHAR(50), name NVARCHAR(100));\n"
           "CREATE TABLE PostAR(AutoIdx INTEGER PRIMARY KEY, cAllocs TEXT);\n"
           "CREATE TABLE Allocs(module TEXT, dclink INTEGER, iFromRecID INTEGER,\n"
           "                    iToRecID INTEGER, fAmount REAL, fAmountForeign REAL);\n"
           "CREATE INDEX AllocsByAccount ON Allocs(dclink);\n";
}

} // namespace tds
