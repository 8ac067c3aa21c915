#pragma once

#include "scan/ScanPair.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QListWidget;
class QPushButton;
class ServerDatabases;

// What the scan window checks: databases of the server and the modules AR and AP,
// each with a tick box. The main window's database and module come ticked; "List
// databases" adds the server's online user databases to the list.
class PairChooser : public QWidget
{
    Q_OBJECT
public:
    PairChooser(const QString &connectionString, const QString &database,
                const QString &module, QWidget *parent = nullptr);

    // Every ticked database with every ticked module, in the list's order.
    [[nodiscard]] QList<ScanPair> pairs() const;
    // The list's databases besides those there, ticks kept.
    void addDatabases(const QStringList &databases);

    QListWidget *lstDatabases;
    QPushButton *btnDatabases;
    QCheckBox *cbAR;
    QCheckBox *cbAP;

signals:
    // Reading the database list failed: what the server said.
    void listFailed(const QString &message);

private:
    void addDatabase(const QString &database, bool ticked);

    ServerDatabases *m_databases;
};
