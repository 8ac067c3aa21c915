#pragma once

#include "tdsserver/TdsServer.h"

#include <QString>
#include <QStringList>

namespace TestSupport {

struct PageValues;

// A TDS test server on 127.0.0.1 (a free port) with one SQL login and the
// databases "GO" is tested on:
//   Acc         customers and suppliers whose allocations each show one kind of case
//   NoAccounts  the accounting tables, empty
//   NoPostAR    Acc without the posting table
//   NoAllocs    Acc without the allocations, so without the allocation function
class AllocationServer
{
public:
    AllocationServer();

    static const QString user;
    static const QString password;

    // The parameter list "OK" builds for database, and what a person types for it.
    [[nodiscard]] QStringList params(const QString &database) const;
    [[nodiscard]] PageValues login(const QString &database) const;

    // How many discrepancy queries the server received since its log was cleared.
    [[nodiscard]] int goBatches() const;

    tds::TdsServer server;
    quint16 port = 0;
};

} // namespace TestSupport
