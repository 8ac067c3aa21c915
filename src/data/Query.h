#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class Cancellation;
class Connection;
struct BatchResult;
struct StatementRun;

// The kind of a result column, and the value a query gives for it (NULL is a null
// QVariant, apart from an empty text or binary value):
enum class ColumnType {
    Integer,          // tinyint, smallint, int, bigint: qlonglong
    Decimal,          // numeric, decimal: the exact QString the server sent ("-123.45")
    Float,            // float: double
    Text,             // char, varchar, nchar, nvarchar, (max), text, ntext, xml: QString
    Other,            // any other type: the driver's text of it
    Bit,              // bit: bool
    Money,            // money, smallmoney: the exact QString, four decimals ("-12.3400")
    Real,             // real: the single-precision value as a double
    Date,             // date: QString "2026-11-02"
    Time,             // time(n): QString "14:05:09.1234567" with scale decimals
    DateTime,         // datetime, smalldatetime, datetime2(n): QString
                      // "2026-11-02 14:05:09.123" with scale decimals
    DateTimeOffset,   // datetimeoffset(n): QString "2026-11-02 14:05:09.1234567 +01:00"
    Guid,             // uniqueidentifier: QString, upper case, 8-4-4-4-12
    Binary,           // binary, varbinary, (max): QByteArray
};

struct QueryColumn
{
    QString name;
    ColumnType type = ColumnType::Other;
    // Decimals of a Decimal or Money column, of a second of a Time, DateTime or
    // DateTimeOffset column (3 for datetime, 0 for smalldatetime).
    int scale = 0;
};

// SQL held as lines. open() runs the lines joined by CR LF as one batch, fetches
// every row into memory and frees the statement, so several queries can be open
// on one connection. Values as ColumnType says, exactly as the server sent them.
// Failures throw DatabaseError.
//
// Threads: a query and its connection are used by one thread at a time (any
// thread, handed over with the usual happens-before, e.g. a queued signal or
// joining a thread); its signals are emitted on the thread that calls open() or
// close(). cancel() is the exception: any thread may call it at any time. A
// statement run off the query's thread works on a StatementRun (prepareOpen()).
class Query : public QObject
{
    Q_OBJECT
public:
    explicit Query(Connection &connection, QObject *parent = nullptr);
    ~Query() override;

    [[nodiscard]] const QStringList &sql() const;
    void clearSql();
    void addLine(const QString &line);
    void setLine(int index, const QString &line);
    [[nodiscard]] QString sqlText() const;   // the lines joined by CR LF

    // open() in two halves, for a session that sends the statement from another
    // thread: prepareOpen() gives the run to execute there (StatementRun: it owns
    // everything it needs, so it may be left behind), and finishOpen(), back on the
    // query's thread once the run has ended (or was given up), takes its rows when
    // it succeeded. A run that failed or is left behind closes the query; the
    // connection keeps the run's link only when the run has ended, and connects
    // anew next time otherwise. Nothing else may use the connection meanwhile.
    [[nodiscard]] std::shared_ptr<StatementRun> prepareOpen();
    void finishOpen(StatementRun &run, bool succeeded);

    // Connects when needed; throws on failure and stays closed. A link found dead
    // before the server answered is replaced and the batch sent once more. A result
    // past the connection's bound (Connection::resultBound()) is stopped and throws
    // DatabaseError::resultTooLarge().
    void open();
    // Stops the open() that runs at this moment, from another thread: the driver
    // sends the server an attention, and open() throws a DatabaseError whose
    // cancelled() is true. Does nothing when no open() runs.
    void cancel();
    // Runs the lines as one batch, as open() does, and hands each result that has
    // columns to take as soon as it is read whole, in the order the server sent
    // them (Batch::each); the query's rows stay as they were. Only cancellation
    // stops it: from any thread, at any time, also before it starts. Throws as
    // open() does, and what take throws.
    void runEach(Cancellation &cancellation, const std::function<void(BatchResult &)> &take);
    // Drops the rows but keeps their memory until the next open, which fills it
    // again rather than paging in fresh memory.
    void close();
    [[nodiscard]] bool isOpen() const;

    [[nodiscard]] const QList<QueryColumn> &columns() const;
    [[nodiscard]] int columnIndex(const QString &name) const;   // -1 when absent
    [[nodiscard]] int rowCount() const;
    [[nodiscard]] QVariant value(int row, int column) const;

    // The current record: the first row after open, -1 when there is none.
    [[nodiscard]] int currentRow() const;
    void setCurrentRow(int row);

    // Field of the current record. Throws DatabaseError naming the field when the
    // query is closed, has no such column or no current record.
    [[nodiscard]] QVariant fieldValue(const QString &name) const;
    [[nodiscard]] QString fieldAsText(const QString &name) const;

    // How a person reads a value (ValueText::display): NULL empty, the rest as SQL
    // Server's own tools show it.
    [[nodiscard]] static QString displayText(const QVariant &value, ColumnType type);

signals:
    void aboutToChange();   // before open/close replaces the rows
    void changed();         // after open/close
    void currentRowChanged(int row);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
