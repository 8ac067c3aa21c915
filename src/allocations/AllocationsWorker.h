#pragma once

#include "allocations/AllocationsFound.h"
#include "data/Connection.h"

#include <QString>

class Cancellation;
class Query;

// Reads one account's allocations: connects with the connection string, runs the
// allocations form, then the posted transactions statements for the keys it
// named. The connection is made for the run and closed after it, on the thread
// that runs it; nothing else touches it.
class AllocationsWorker
{
public:
    // What it reads may take resultBound bytes in all (Connection::resultBound).
    AllocationsWorker(QString connectionString, QString key, QString module,
                      qint64 resultBound = Connection::defaultResultBound);
    ~AllocationsWorker();
    AllocationsWorker(const AllocationsWorker &) = delete;
    AllocationsWorker &operator=(const AllocationsWorker &) = delete;

    // Throws DatabaseError (cancelled() when cancellation stopped it, tooLarge()
    // when what it read passed the bound).
    [[nodiscard]] AllocationsFound run(Cancellation &cancellation) const;

    // The two statements for one account on q, a query on connection: the
    // allocations form, then the posted transactions statements for the keys it
    // named, all they read held to resultBound. Throws as run() does; a key the
    // form refuses sends nothing.
    [[nodiscard]] static AllocationsFound
    read(Connection &connection, Query &q, Cancellation &cancellation, const QString &key,
         const QString &module, qint64 resultBound = Connection::defaultResultBound);

    // How many workers exist, those a session gave up while the server kept
    // their statement waiting included.
    [[nodiscard]] static int alive();

private:
    QString m_connectionString;
    QString m_key;
    QString m_module;
    qint64 m_resultBound;
};
