#pragma once

#include "tdsserver/TdsReply.h"
#include "tdsserver/TdsServer.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <mutex>
#include <optional>

struct sqlite3;

namespace tds {

// One database of the catalogue: its id, name and state, and its data, an
// in-memory SQLite database (text stored as UTF-16, as the wire wants it).
// Lock mutex() around any use of handle() while clients may be served.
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

    // A reply built earlier for this batch text, while the data has not changed since.
    [[nodiscard]] std::optional<TdsReply> cachedReply(const QString &sql) const;
    void cacheReply(const QString &sql, const TdsReply &reply);

    // The tables Client, Vendor, PostAR and Allocs the statements read.
    static const char *accountingSchema();

private:
    int m_id;
    QString m_name;
    std::atomic<DatabaseState> m_state;
    sqlite3 *m_handle = nullptr;
    std::mutex m_mutex;
    struct CachedReply
    {
        qint64 version = 0;
        TdsReply reply;
    };
    [[nodiscard]] qint64 dataVersion() const;
    QHash<QString, CachedReply> m_replies;
};

} // namespace tds
