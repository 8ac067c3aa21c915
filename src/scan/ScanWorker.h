#pragma once

#include "scan/ScanAccount.h"
#include "scan/ScanBlock.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class Cancellation;
class Connection;
class Query;

// Checks accounts block by block on the thread it lives on, with a connection of
// its own made from the main window's connection string. It owns that
// connection and its query; nothing else touches them. The window hears of each
// checked block and of the end of a run through queued signals.
class ScanWorker : public QObject
{
    Q_OBJECT
public:
    enum class End { Finished, Stopped, Failed };
    Q_ENUM(End)

    ScanWorker(const QString &connectionString, const QString &module,
               const QList<ScanAccount> &accounts);
    ~ScanWorker() override;

    // Checks the accounts from first on until all are checked, cancellation
    // stops the run (from any thread) or a block fails; connects first when the
    // connection is not open (again, after a lost link).
    void run(int first, const std::shared_ptr<Cancellation> &cancellation);

    // How many workers exist, those a window gave up on while their statement
    // waited for the server included.
    [[nodiscard]] static int alive();

signals:
    void blockChecked(const ScanBlock &block);
    // How the run ended; for a failure, the block that failed and why.
    void ended(ScanWorker::End end, int first, int count, const QString &reason);

private:
    QString m_connectionString;
    QString m_module;
    QList<ScanAccount> m_accounts;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Query> m_query;
};
