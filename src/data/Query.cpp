#include "data/Query.h"

#include "data/Batch.h"
#include "data/Cancellation.h"
#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/OdbcDiagnostics.h"
#include "data/ValueText.h"

#include <QScopeGuard>

#include <mutex>

namespace {

// FreeTDS reports a connection that broke while idle as "Unknown error": say only
// what happened then.
QString lostLinkMessage(const QString &driverText)
{
    const QString lost = QStringLiteral("The connection to the server was lost");
    if (driverText.isEmpty() || driverText.compare(u"Unknown error", Qt::CaseInsensitive) == 0)
        return lost + u'.';
    return lost + QStringLiteral(": ") + driverText;
}

} // namespace

struct Query::Private
{
    explicit Private(Connection &c) : connection(c) {}

    Connection &connection;
    QStringList sql;
    bool open = false;
    QList<QueryColumn> columns;
    std::vector<ColumnValues> values;   // one per column
    int current = -1;
    // The blocks of the rows last closed, for the next open to fill again.
    BlockPool spare;

    std::mutex runningMutex;
    std::shared_ptr<Cancellation> running;   // of the open() under way, if any

    // Runs the batch on the connection, connecting first if needed. A link found
    // dead before the batch was answered (dropped while idle, server restarted)
    // is replaced once and the batch sent again: every batch of this program only
    // reads. A failure that left the link dead drops the connection, so the next
    // open reconnects.
    // runBatch(dbc, &answered) runs the batch with Batch::run or Batch::each.
    template<class RunBatch>
    auto run(RunBatch runBatch)
    {
        for (bool retried = false;; retried = true) {
            const auto dbc = static_cast<SQLHDBC>(connection.odbcHandle());
            bool answered = false;
            try {
                return runBatch(dbc, &answered);
            } catch (const DatabaseError &error) {
                const bool lost = OdbcDiagnostics::isConnectionDead(dbc)
                                  || (!error.cancelled()
                                      && OdbcDiagnostics::isLinkLost(error.sqlState()));
                if (!lost)
                    throw;
                connection.markLost();
                if (error.cancelled())
                    throw;
                if (!answered && !retried)
                    continue;
                throw DatabaseError(lostLinkMessage(error.message()), error.sqlState(),
                                    error.nativeError());
            }
        }
    }

    [[nodiscard]] int field(const QString &name) const
    {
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

void Query::open()
{
    const auto cancellation = std::make_shared<Cancellation>();
    {
        const std::lock_guard lock(d->runningMutex);
        d->running = cancellation;
    }
    const auto finished = qScopeGuard([this] {
        const std::lock_guard lock(d->runningMutex);
        d->running.reset();
    });
    BatchResult result;
    try {
        result = d->run([&](SQLHDBC dbc, bool *answered) {
            return Batch::run(dbc, sqlText(), d->spare, cancellation.get(), answered);
        });
    } catch (const DatabaseError &) {
        close();
        d->spare.clear();
        throw;
    }
    emit aboutToChange();
    d->columns = std::move(result.columns);
    d->values = std::move(result.values);
    d->spare.clear();
    d->open = true;
    d->current = rowCount() > 0 ? 0 : -1;
    emit changed();
    emit currentRowChanged(d->current);
}

void Query::runEach(Cancellation &cancellation, const std::function<void(BatchResult &)> &take)
{
    d->run([&](SQLHDBC dbc, bool *answered) {
        Batch::each(dbc, sqlText(), d->spare, &cancellation, answered, take);
    });
}

void Query::cancel()
{
    std::shared_ptr<Cancellation> cancellation;
    {
        const std::lock_guard lock(d->runningMutex);
        cancellation = d->running;
    }
    if (cancellation)
        cancellation->cancel();
}

void Query::close()
{
    if (!d->open)
        return;
    emit aboutToChange();
    d->open = false;
    d->columns.clear();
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
    const int clamped = rowCount() == 0 ? -1 : std::clamp(row, 0, rowCount() - 1);
    if (clamped == d->current)
        return;
    d->current = clamped;
    emit currentRowChanged(d->current);
}

QVariant Query::fieldValue(const QString &name) const
{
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
    return displayText(v, d->columns.at(d->field(name)).type);
}

QString Query::displayText(const QVariant &value, ColumnType type)
{
    if (value.isNull())
        return {};
    if (type == ColumnType::Float)
        return ValueText::amount(value.toDouble());
    return value.toString();
}
