#pragma once

#include "frmMain/Account.h"
#include "scan/ScanBlock.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class Cancellation;
class Connection;
class Query;

// Checks accounts block by block, on a connection of its own made from the main
// window's connection string. It owns that connection and its query; one thread
// at a time uses it (a ScanSession's work).
class ScanWorker
{
public:
    enum class End { Finished, Stopped, Failed };

    // How a run ended; for a failure, the block that failed and why.
    struct Outcome
    {
        End end = End::Finished;
        int first = 0;
        int count = 0;
        QString reason;
    };

    ScanWorker(const QString &connectionString, const QString &module,
               const QList<Account> &accounts);
    ~ScanWorker();
    ScanWorker(const ScanWorker &) = delete;
    ScanWorker &operator=(const ScanWorker &) = delete;

    // Checks the accounts from first on, handing over each checked block, until
    // all are checked, cancellation stops the run (from any thread) or a block
    // fails; connects first when the connection is not open (again, after a lost
    // link).
    [[nodiscard]] Outcome run(int first, Cancellation &cancellation,
                              const std::function<void(const ScanBlock &)> &checked);

    // How many workers exist, those whose run was given up while their statement
    // waited for the server included.
    [[nodiscard]] static int alive();

private:
    QString m_connectionString;
    QString m_module;
    QList<Account> m_accounts;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Query> m_query;
};
