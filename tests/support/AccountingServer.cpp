/*
 * Builds a TDS test server with one login and a small accounting database, and fills the
 * connection dialog's values for it. The constructor registers login and data before it starts the
 * server, and accountingLogin() reads the same constants, so the two cannot drift apart.
 */
#include "support/AccountingServer.h"

#include "support/DialogDriver.h"

namespace TestSupport {

const QString AccountingServer::user = QStringLiteral("checker");
const QString AccountingServer::password = QStringLiteral("se;cret=1");
const QString AccountingServer::database = QStringLiteral("Accounts");

AccountingServer::AccountingServer()
{
    server.addLogin(user, password);
    server.addDatabase(database, QStringLiteral(R"(
INSERT INTO Client(dclink, account, name) VALUES
    (3, 'C003', 'Gamma Stores'), (1, 'A001', 'Alpha Traders'), (2, 'B002', 'Beta & Sons');
INSERT INTO Vendor(dclink, account, name) VALUES
    (7, 'V200', 'Zed Supplies'), (5, 'V100', 'Acme Paper');
)"));
    // The port is known only once the server has started, so it stays 0 until here.
    port = server.start();
}

PageValues accountingLogin(const AccountingServer &server)
{
    PageValues values;
    values.port = server.port;
    values.user = AccountingServer::user;
    values.password = AccountingServer::password;
    values.database = AccountingServer::database;
    return values;
}

} // namespace TestSupport
