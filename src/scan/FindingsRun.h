#pragma once

#include "scan/FindingsReport.h"

#include <QList>
#include <QString>

#include <functional>

class Cancellation;

// Reads the findings of a scan's accounts, on the calling thread: for each account
// the allocations window's two statements, on one connection per database (made
// from the main window's connection string with only the database changed, and
// kept for the database's accounts that follow it; a scan lists each database's
// accounts together). An account that cannot be read (its database cannot be
// opened, the server refuses a statement, a key the form refuses) is reported with
// its error and the next one read; a database whose login failed is not tried
// again for its further accounts.
namespace FindingsRun {

// What was found, one entry per account in the order given; progressed(done) after
// each account. Throws DatabaseError with cancelled() once cancellation is asked.
[[nodiscard]] QList<FindingsReport::AccountFindings>
read(const QString &connectionString, const QList<FindingsReport::ListedAccount> &accounts,
     Cancellation &cancellation, const std::function<void(int done)> &progressed);

} // namespace FindingsRun
