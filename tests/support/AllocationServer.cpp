/*
 * Serves one set of account and allocation data in several databases, some with a table missing,
 * and gives the login for each in two forms: a connection parameter list and the values typed into
 * the dialog. The constructor adds everything before it starts the server; params() and login()
 * then use the port kept from that start. goBatches() looks at the server's log of received
 * batches afterwards.
 */
#include "support/AllocationServer.h"

#include "support/DialogDriver.h"

namespace TestSupport {

const QString AllocationServer::user = QStringLiteral("checker");
const QString AllocationServer::password = QStringLiteral("Pa55;word");

// Each account shows one kind of case; the cAllocs texts name the transactions.
// Account 99's allocations touch account 10's keys and AP allocations share the
// key 10: neither may leak into account 10's AR result.
static const QString accountsScript = QStringLiteral(R"(
INSERT INTO Client(dclink, account, name) VALUES
    (10, 'BAL01', 'Balanced Ltd'), (20, 'ONE01', 'One-sided Ltd'),
    (30, 'RND01', 'Rounding Ltd'), (40, 'ZZN40', 'Small Sums Ltd'),
    (99, 'ZZZ99', 'Neighbour Ltd');
INSERT INTO Vendor(dclink, account, name) VALUES (10, 'SUP10', 'Supplier Ltd');
INSERT INTO PostAR(AutoIdx, cAllocs) VALUES
    (100, 'T100'), (101, 'T101'), (102, 'T102'), (103, 'T103'), (150, 'T150'),
    (151, 'T151'), (200, 'T200'), (201, 'T201'), (300, 'T300'), (301, 'T301'),
    (302, 'T302'), (303, 'T303'), (304, 'T304'), (305, 'T305'), (400, 'T400'),
    (401, 'T401');
INSERT INTO Allocs(module, dclink, iFromRecID, iToRecID, fAmount, fAmountForeign) VALUES
    ('AR', 10, 101, 100, 50.00, 45.00), ('AR', 10, 100, 101, 50.00, 45.00),
    ('AR', 10, 103, 102, 30.00, 0), ('AR', 10, 103, 102, 20.00, 0),
    ('AR', 10, 102, 103, 50.00, 0),
    ('AP', 10, 151, 150, 75.25, 0),
    ('AR', 99, 100, 101, 1000.00, 0),
    ('AR', 20, 201, 200, 120.50, 100.25),
    ('AR', 20, 209, 208, 7.00, 0),
    ('AR', 30, 301, 300, 10.004, 0), ('AR', 30, 300, 301, 10.001, 0),
    ('AR', 30, 303, 302, 10.00, 0), ('AR', 30, 302, 303, 10.01, 0),
    ('AR', 30, 305, 304, -5.00, 0),
    ('AR', 40, 401, 400, 0.1, 0), ('AR', 40, 401, 400, 0.2, 0);
)");

AllocationServer::AllocationServer()
{
    server.addLogin(user, password);
    // The amounts are chosen by pair of keys. In account 10, 30.00 + 20.00 from 103 to 102 meets
    // 50.00 the other way, so the pair balances. In account 30, 10.004 against 10.001 differs by
    // 0.003, while 10.00 against 10.01 differs by a whole 0.01. In account 40, 0.1 + 0.2 has
    // nothing against it.
    server.addDatabase(QStringLiteral("Acc"), accountsScript);
    server.addDatabase(QStringLiteral("NoAccounts"));
    // The script runs in full before the DROP, so this database differs from Acc by the one table
    // alone; a change to the script reaches both.
    server.addDatabase(QStringLiteral("NoPostAR"),
                       accountsScript + QStringLiteral("DROP TABLE PostAR;"));
    server.addDatabase(QStringLiteral("NoAllocs"),
                       accountsScript + QStringLiteral("DROP TABLE Allocs;"));
    port = server.start();
}

QStringList AllocationServer::params(const QString &database) const
{
    return {QStringLiteral("DriverID=MSSQL"),
            QStringLiteral("SERVER=127.0.0.1,%1").arg(port),
            QStringLiteral("ApplicationName=Allocation Checker"),
            QStringLiteral("OSAuthent=No"),
            QStringLiteral("User_Name=") + user,
            QStringLiteral("Password=") + password,
            QStringLiteral("MARS=yes"),
            QStringLiteral("DATABASE=") + database};
}

PageValues AllocationServer::login(const QString &database) const
{
    PageValues values;
    values.port = port;
    values.user = user;
    values.password = password;
    values.database = database;
    return values;
}

// Counts by the opening words, case included. If the discrepancy query ever starts with other
// text, even a blank, this gives 0 and the pattern has to follow.
int AllocationServer::goBatches() const
{
    const QStringList batches = server.batches();
    return int(std::count_if(batches.cbegin(), batches.cend(), [](const QString &batch) {
        return batch.startsWith(QStringLiteral("DECLARE @Dclink"));
    }));
}

} // namespace TestSupport
