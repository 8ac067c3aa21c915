#pragma once

#include "allocations/AllocationsFound.h"
#include "sessions/Session.h"

#include <QString>

#include <memory>

// Reads one account's allocations off the caller's thread, on a connection of the
// run's own (an AllocationsWorker's), and reports through the caller's event loop:
// found() with what was read, before the run ends as finished.
class AllocationsSession : public Session
{
    Q_OBJECT
public:
    // key and module are the account's, as "GO" sends them; connectionString is
    // the main window's.
    AllocationsSession(QString connectionString, QString key, QString module,
                       QObject *parent = nullptr);

    void start();   // does nothing while a run is under way

signals:
    void found(const AllocationsFound &found);

protected:
    [[nodiscard]] End runEnded(const std::exception_ptr &error) override;

private:
    QString m_connectionString;
    QString m_key;
    QString m_module;
    std::shared_ptr<AllocationsFound> m_result;   // of the run under way
};
