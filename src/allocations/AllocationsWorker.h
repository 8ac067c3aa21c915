#pragma once

#include "allocations/AllocationsFound.h"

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
    AllocationsWorker(QString connectionString, QString key, QString module);
    ~AllocationsWorker();
    AllocationsWorker(const AllocationsWorker &) = delete;
    AllocationsWorker &operator=(const AllocationsWorker &) = delete;

    // Throws DatabaseError (cancelled() when cancellation stopped it).
    [[nodiscard]] AllocationsFound run(Cancellation &cancellation) const;

    // The two statements for one account on q, whose connection is made when
    // needed: the allocations form, then the posted transactions statements for the
    // keys it named. Throws DatabaseError (cancelled() when cancellation stopped
    // it); a key the form refuses sends nothing.
    [[nodiscard]] static AllocationsFound read(Query &q, Cancellation &cancellation,
                                               const QString &key, const QString &module);

    // How many workers exist, those a session gave up while the server kept
    // their statement waiting included.
    [[nodiscard]] static int alive();

private:
    QString m_connectionString;
    QString m_key;
    QString m_module;
};
