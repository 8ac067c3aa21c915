#pragma once

#include "FDUtils/ServerDiscovery.h"
#include "sessions/Session.h"

#include <QList>
#include <QStringList>

#include <memory>

// Server discovery off the window's thread: asks the targets, then listens for
// waitMs (ListSQLServers); stop() ends the listening early.
class DiscoverySession : public Session
{
    Q_OBJECT
public:
    explicit DiscoverySession(QObject *parent = nullptr);

    // Where a discovery asks, and how long it listens.
    QList<ServerDiscovery::Target> targets = ServerDiscovery::defaultTargets();
    int waitMs = ServerDiscovery::defaultWaitMs;

    void start();   // does nothing while a discovery runs

    // The servers the last discovery found, in the order they answered; after a
    // failure, those found before it.
    [[nodiscard]] const QStringList &names() const { return m_names; }

protected:
    End runEnded(const std::exception_ptr &error) override;

private:
    std::shared_ptr<QStringList> m_found;   // filled by the discovery under way
    QStringList m_names;
};
