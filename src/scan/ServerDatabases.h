#pragma once

#include "sessions/Session.h"

#include <QString>
#include <QStringList>

#include <memory>

// The server's online user databases (the dialog's database list, without the
// system databases), read off the window's thread on a connection of the run's own
// to master, made from the main window's connection string. A failure is the
// session's message.
class ServerDatabases : public Session
{
    Q_OBJECT
public:
    explicit ServerDatabases(const QString &connectionString, QObject *parent = nullptr);

    void read();   // does nothing while a reading is under way
    // What the last reading listed, once it has finished.
    [[nodiscard]] QStringList databases() const;

private:
    QString m_connectionString;
    std::shared_ptr<QString> m_names;   // of the last run
};
