/*
 * Builds the key=value connection parameters, in which only the port varies, that callers set on a
 * Connection or turn into a connection string.
 */
#include "bench/BenchLogin.h"

namespace bench {

QStringList loginParams(quint16 port)
{
    return {QStringLiteral("DriverID=MSSQL"), QStringLiteral("SERVER=127.0.0.1,%1").arg(port),
            QStringLiteral("ApplicationName=Allocation Checker"), QStringLiteral("OSAuthent=No"),
            QStringLiteral("User_Name=bench"), QStringLiteral("Password=bench"),
            QStringLiteral("MARS=yes"), QStringLiteral("DATABASE=Big"),
            QStringLiteral("TrustServerCertificate=Yes")};
}

} // namespace bench
