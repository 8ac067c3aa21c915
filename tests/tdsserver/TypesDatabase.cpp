/*
 * Loads the SQL script into the server as a database and gives back the connection parameters for
 * it.
 */
#include "tdsserver/TypesDatabase.h"

#include "tdsserver/TdsServer.h"

#include <QFile>

#include <stdexcept>

namespace tds::typesdatabase {

QStringList serve(TdsServer &server)
{
    // TYPES_SQL must be a string literal, as it is also joined to the error text below.
    QFile file(QStringLiteral(TYPES_SQL));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " TYPES_SQL);
    const QString user = QStringLiteral("tester");
    const QString password = QStringLiteral("types-pw");
    server.addLogin(user, password);
    server.addDatabase(QStringLiteral("types"), QString::fromUtf8(file.readAll()));
    // Started after the login and database are added; the parameters need the port it returns.
    const quint16 port = server.start();
    return {QStringLiteral("DriverID=MSSQL"), QStringLiteral("SERVER=127.0.0.1,%1").arg(port),
            QStringLiteral("OSAuthent=No"), QStringLiteral("User_Name=") + user,
            QStringLiteral("Password=") + password, QStringLiteral("DATABASE=types")};
}

} // namespace tds::typesdatabase
