/*
 * Holds SQL text as lines, runs it as one batch and keeps the result in memory by column, with one
 * row marked as current. A run is prepared by gathering link, parameters and spare blocks into a
 * StatementRun; finishing it gives the link back to the connection and, on success, the rows to
 * the query. open() does prepare, execute and finish in a row, while prepareOpen() and
 * finishOpen() leave the middle step to the caller. The pointer to the run under way is the one
 * piece of state behind a mutex, because cancel() may come from another thread.
 */
#include "data/Query.h"

#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/StatementRun.h"
#include "data/ValueText.h"

#include <QScopeGuard>

#include <mutex>

struct Query::Private
{
    explicit Private(Connection &c) : connection(c) {}

    Connection &connection;
    QStringList sql;
    bool open = false;
    QList<QueryColumn> columns;
    // Parallel to columns: the same index names a column's description and its cells.
    std::vector<ColumnValues> values;   // one per column
    int current = -1;
    // The blocks of the rows last closed, for the next open to fill again.
    BlockPool spare;

    // Guards the pointer below, not the run it points to; the other fields have no lock.
    std::mutex runningMutex;
    std::shared_ptr<StatementRun> running;   // the open() under way, if any

    // What a run needs to reach the server, taken from the query and its connection.
    void prepare(StatementRun &run, const QString &text)
    {
        run.params = connection.params();
        run.loginTimeout = connection.loginTimeout();
        run.resultBound = connection.resultBound();
        run.sql = text;
        run.link = connection.link();
        // The run takes the spare blocks with it, and clear() puts the moved-from pool back into a
        // known empty state.
        run.pool = std::move(spare);
        spare.clear();
    }

    [[nodiscard]] int field(const QString &name) const
    {
        // Compares without regard to case and stops at the first match, so of two columns with the
        // same name only the left one can be reached by name.
        for (int i = 0; i < columns.size(); ++i) {
            if (columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
};

Query::Query(Connection &connection, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(connection))
{
}

Query::~Query() = default;

const QStringList &Query::sql() const
{
    return d->sql;
}

void Query::clearSql()
{
    d->sql.clear();
}

void Query::addLine(const QString &line)
{
    d->sql.append(line);
}

void Query::setLine(int index, const QString &line)
{
    // With two lines, 0 and 1 are valid and 2 throws: a line can be replaced here but not added.
    if (index < 0 || index >= d->sql.size()) {
        throw DatabaseError(QStringLiteral("SQL line %1 does not exist (the query has %2)")
                                .arg(index)
                                .arg(d->sql.size()));
    }
    d->sql[index] = line;
}

QString Query::sqlText() const
{
    return d->sql.join(QStringLiteral("\r\n"));
}

std::shared_ptr<StatementRun> Query::prepareOpen()
{
    auto run = std::make_shared<StatementRun>();
    d->prepare(*run, sqlText());
    return run;
}

void Query::finishOpen(StatementRun &run, bool succeeded)
{
    if (!succeeded) {
        // A run left behind keeps its link until it ends; the next one connects anew.
        d->connection.adopt(run.finished ? run.link : nullptr);
        // Closing first moves the blocks of the old rows into spare, so the clear() after it
        // really lets go of that memory.
        close();
        d->spare.clear();
        return;
    }
    d->connection.adopt(run.link);
    // Has to come before the members change: a model over this query begins its reset here, while
    // the old rows are still in place.
    emit aboutToChange();
    d->columns = std::move(run.result.columns);
    d->values = std::move(run.result.values);
    d->open = true;
    // Counts the rows just moved in, so it must follow the assignment of values: 3 rows give 0,
    // none gives -1. It is set before changed(), so that listeners find the new record already
    // current.
    d->current = rowCount() > 0 ? 0 : -1;
    emit changed();
    emit currentRowChanged(d->current);
}

void Query::open()
{
    const auto run = prepareOpen();
    {
        // Published before execute() starts, so that cancel() can find the run for as long as it
        // lasts.
        const std::lock_guard lock(d->runningMutex);
        d->running = run;
    }
    // Runs on return and on a throw alike, so a later cancel() does not reach a run that is over.
    const auto ended = qScopeGuard([this] {
        const std::lock_guard lock(d->runningMutex);
        d->running.reset();
    });
    try {
        run->execute();
    } catch (...) {
        // The query is closed before the caller sees the error, and throw; passes on the original
        // exception unchanged.
        finishOpen(*run, false);
        throw;
    }
    finishOpen(*run, true);
}

// On the calling thread, so nothing is left behind: the link and the memory come back.
void Query::runEach(Cancellation &cancellation, const std::function<void(BatchResult &)> &take)
{
    StatementRun run;
    d->prepare(run, sqlText());
    // Works on success and on any exception, from the batch or from take. The connection gets
    // whatever link the run ended with, which is null when it was lost.
    const auto keep = qScopeGuard([&] {
        d->connection.adopt(run.link);
        d->spare = std::move(run.pool);
    });
    run.executeEach(cancellation, take);
}

void Query::cancel()
{
    std::shared_ptr<StatementRun> run;
    {
        // The copy keeps the run alive even if open() ends right now, and the lock is released
        // before cancel() is called on it.
        const std::lock_guard lock(d->runningMutex);
        run = d->running;
    }
    if (run)
        run->cancellation.cancel();
}

void Query::close()
{
    // A query that is not open emits nothing, so aboutToChange() and changed() stay paired.
    if (!d->open)
        return;
    emit aboutToChange();
    d->open = false;
    d->columns.clear();
    // The blocks must go to spare before values.clear() destroys the columns that hold them.
    for (ColumnValues &values : d->values)
        values.recycle(d->spare);
    d->values.clear();
    d->current = -1;
    emit changed();
    emit currentRowChanged(d->current);
}

bool Query::isOpen() const
{
    return d->open;
}

const QList<QueryColumn> &Query::columns() const
{
    return d->columns;
}

int Query::columnIndex(const QString &name) const
{
    return d->field(name);
}

int Query::rowCount() const
{
    // The first column speaks for all of them; a result without columns counts as no rows.
    return d->values.empty() ? 0 : int(d->values.front().size());
}

QVariant Query::value(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= d->columns.size())
        return {};
    return d->values[std::size_t(column)].value(row);
}

int Query::currentRow() const
{
    return d->current;
}

void Query::setCurrentRow(int row)
{
    // With 10 rows, 99 becomes 9 and -5 becomes 0. The empty case is split off because std::clamp
    // needs a lower bound no greater than the upper one, and here that would be 0 and -1.
    const int clamped = rowCount() == 0 ? -1 : std::clamp(row, 0, rowCount() - 1);
    if (clamped == d->current)
        return;
    d->current = clamped;
    emit currentRowChanged(d->current);
}

QVariant Query::fieldValue(const QString &name) const
{
    // A closed query is treated like a missing column and gives the same error.
    const int column = d->open ? d->field(name) : -1;
    if (column < 0)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    if (d->current < 0)
        throw DatabaseError(QStringLiteral("Field '%1' has no current record").arg(name));
    return value(d->current, column);
}

QString Query::fieldAsText(const QString &name) const
{
    const QVariant v = fieldValue(name);
    // fieldValue() has already thrown if the name is unknown, so the index looked up here is valid
    // for at().
    return displayText(v, d->columns.at(d->field(name)).type);
}

QString Query::displayText(const QVariant &value, ColumnType type)
{
    return ValueText::display(value, type);
}
