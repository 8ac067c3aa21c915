/*
 * Reads the SQL script of a demo database from a path fixed at build time by a macro, and loads
 * the scripts into a server.
 */
#include "tdsserver/DemoDatabases.h"

#include "tdsserver/TdsServer.h"

#include <QFile>

#include <stdexcept>

namespace tds::demodatabases {

QString script(const QString &database)
{
    // The comparison is case-sensitive; an unknown name leaves path null and throws below.
    const char *path = database == accounts ? DEMO_SQL
                       : database == trading ? TRADING_SQL
                       : database == payroll ? PAYROLL_SQL
                                             : nullptr;
    if (!path)
        throw std::runtime_error("no demo database " + database.toStdString());
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("cannot read ") + path);
    return QString::fromUtf8(file.readAll());
}

void addAll(TdsServer &server)
{
    // A script that cannot be read throws here, and the databases added before it stay in the
    // server.
    for (const QString &database : {accounts, trading, payroll})
        server.addDatabase(database, script(database));
}

} // namespace tds::demodatabases
