#pragma once

#include "allocations/AllocationsFound.h"

#include <QObject>
#include <QString>

#include <memory>

class Cancellation;

// Reads one account's allocations on the thread it lives on: connects with the
// connection string, runs the allocations form, then the posted transactions
// statements for the keys it named. The connection is made for the run and
// closed after it, on that thread; nothing else touches it.
class AllocationsWorker : public QObject
{
    Q_OBJECT
public:
    AllocationsWorker(QString connectionString, QString key, QString module);
    ~AllocationsWorker() override;

    void run(const std::shared_ptr<Cancellation> &cancellation);

    // How many workers exist, those a session gave up while the server kept
    // their statement waiting included.
    [[nodiscard]] static int alive();

signals:
    void found(const AllocationsFound &found);
    // The run did not end with its rows: cancelled, or failed with message.
    void ended(bool cancelled, const QString &message);

private:
    QString m_connectionString;
    QString m_key;
    QString m_module;
};
