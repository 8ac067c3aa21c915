#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace BackgroundTask {
class Handle;
}

// The server's online user databases (the dialog's database list, without the
// system databases), read off the window's thread on a connection of its own to
// master made from the main window's connection string.
class ServerDatabases : public QObject
{
    Q_OBJECT
public:
    explicit ServerDatabases(const QString &connectionString, QObject *parent = nullptr);
    ~ServerDatabases() override;   // a reading under way ends unobserved

    void read();   // does nothing while a reading is under way
    [[nodiscard]] bool reading() const { return m_run != nullptr; }

signals:
    void listed(const QStringList &databases);
    void failed(const QString &message);

private:
    QString m_connectionString;
    std::shared_ptr<BackgroundTask::Handle> m_run;
};
