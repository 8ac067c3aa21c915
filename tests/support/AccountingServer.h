#pragma once

#include "tdsserver/TdsServer.h"

#include <QString>

namespace TestSupport {

// A TDS test server on 127.0.0.1 (a free port) with one SQL login whose password
// needs braces in a connection string, and the accounting database "Accounts":
//   Client  (3, C003, Gamma Stores)  (1, A001, Alpha Traders)  (2, B002, Beta & Sons)
//   Vendor  (7, V200, Zed Supplies)  (5, V100, Acme Paper)
// inserted out of account order.
class AccountingServer
{
public:
    AccountingServer();

    static const QString user;
    static const QString password;
    static const QString database;

    tds::TdsServer server;
    quint16 port = 0;
};

} // namespace TestSupport
