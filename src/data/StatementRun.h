#pragma once

#include "data/Batch.h"
#include "data/Cancellation.h"
#include "data/Connection.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class Link;

// One run of a batch with everything it needs to reach the server, owned, so
// that it may run on another thread and be left behind there: nothing it touches
// belongs to the Connection or Query it came from.
struct StatementRun
{
    QStringList params;    // of the connection, for connecting or reconnecting
    int loginTimeout = 15;
    qint64 resultBound = Connection::defaultResultBound;   // of the connection
    QString sql;
    // Before: the connection's link, null to connect first. After: the link to
    // keep, null when it was found lost.
    std::shared_ptr<Link> link;
    Cancellation cancellation;
    BlockPool pool;   // where the values take their blocks from
    BatchResult result;
    std::atomic<bool> finished = false;   // set last, also when execute() throws

    // Runs the batch (Batch::run) into result, stopped by cancellation. A link
    // found dead before the batch was answered (dropped while idle, server
    // restarted) is replaced once and the batch sent again: every batch of this
    // program only reads. Throws DatabaseError; a failure that left the link dead
    // says the link was lost.
    void execute();
    // The same, stopped by stopper instead (a session's cancellation).
    void execute(Cancellation &stopper);
    // The same with Batch::each, handing each result to take, stopped by stopper.
    void executeEach(Cancellation &stopper, const std::function<void(BatchResult &)> &take);

private:
    void retrying(const std::function<void(SQLHDBC dbc, bool *answered)> &batch);
};
