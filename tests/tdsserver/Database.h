#pragma once

#include "TdsServer.h"

#include <QString>

#include <atomic>
#include <mutex>

struct sqlite3;

namespace tds {

// One database of the catalogue: its id, name and state, and its data, an
// in-memory SQLite database. Lock mutex() around any use of handle().
class Database
{
public:
    Database(int id, const QString &name, DatabaseState state);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    [[nodiscard]] int id() const { return m_id; }
    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] DatabaseState state() const { return m_state; }
    void setState(DatabaseState state) { m_state = state; }
    [[nodiscard]] sqlite3 *handle() const { return m_handle; }
    [[nodiscard]] std::mutex &mutex() { return m_mutex; }

    // Runs an SQLite script; throws std::runtime_error with SQLite's message.
    void exec(const QString &script);

    // The tables Client, Vendor, PostAR and Allocs the statements read.
    static const char *accountingSchema();

private:
    int m_id;
    QString m_name;
    std::atomic<DatabaseState> m_state;
    sqlite3 *m_handle = nullptr;
    std::mutex m_mutex;
};

} // namespace tds
