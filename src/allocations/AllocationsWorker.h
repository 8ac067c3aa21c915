#pragma once

#include "allocations/AllocationsFound.h"

#include <QString>

class Cancellation;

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

    // How many workers exist, those a session gave up while the server kept
    // their statement waiting included.
    [[nodiscard]] static int alive();

private:
    QString m_connectionString;
    QString m_key;
    QString m_module;
};
