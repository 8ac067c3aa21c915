#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace tds {

// Fast filling of a table: one transaction and one prepared INSERT, so a test or
// benchmark builds 100,000 accounts or 1,000,000 allocations in seconds.
//   BulkInsert accounts(server.sqliteHandle("big"), "Client", {"dclink", "account", "name"});
//   accounts.add({1, "A0001", "First"});   ...   accounts.commit();
// Values: integers, doubles, strings, or null QVariant for NULL. Throws
// std::runtime_error with SQLite's message. Uncommitted rows are rolled back.
class BulkInsert
{
public:
    BulkInsert(sqlite3 *db, const QString &table, const QStringList &columns);
    ~BulkInsert();
    BulkInsert(const BulkInsert &) = delete;
    BulkInsert &operator=(const BulkInsert &) = delete;

    void add(const QVariantList &values);
    void commit();

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_insert = nullptr;
    bool m_open = false;
};

// Fills Client with count accounts for benchmarks: dclink 1..count, account codes
// inserted in descending order (so "Order by Account" has sorting to do) and names
// in several scripts.
void fillClients(sqlite3 *db, int count);

} // namespace tds
