#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// A plain ODBC client for tests and benchmarks: connects through the driver
// manager and runs batches with SQLExecDirectW, reading every value with
// SQLGetData (integers as qint64, floats as double, everything else as text, NULL
// as an invalid QVariant). The benchmarks measure our layer against it.
class OdbcProbe
{
public:
    struct ColumnInfo
    {
        QString name;
        int sqlType = 0;
        quint64 size = 0;
        int decimalDigits = 0;
        bool nullable = false;
    };

    OdbcProbe();
    ~OdbcProbe();
    OdbcProbe(const OdbcProbe &) = delete;
    OdbcProbe &operator=(const OdbcProbe &) = delete;

    // "DRIVER={FreeTDS};Server=127.0.0.1;Port=<port>;UID=..;PWD=..;..."
    [[nodiscard]] static QString connectionString(quint16 port, const QString &user,
                                                  const QString &password,
                                                  const QString &database = {});

    bool connect(const QString &connectionString, int loginTimeoutSeconds = 5);
    void disconnect();
    void setQueryTimeout(int seconds) { m_queryTimeout = seconds; }

    // Runs a batch and reads all rows of all its results (at most maxRows of the
    // first; then closes the cursor).
    bool exec(const QString &sql, qint64 maxRows = -1);
    // The same through SQLPrepareW and SQLExecute (the driver sends an RPC).
    bool prepareAndExec(const QString &sql);
    // Runs a batch and reads every value as exec does, keeping none: the number
    // of rows of all results, -1 on failure.
    qint64 count(const QString &sql);

    [[nodiscard]] QList<ColumnInfo> columns() const { return m_columns; }
    [[nodiscard]] QList<QVariantList> rows() const { return m_results.value(0); }   // first
    // The rows of every result that has columns, in batch order.
    [[nodiscard]] QList<QList<QVariantList>> results() const { return m_results; }
    // Diagnostics of the last failure: "SQLSTATE (native) message" lines.
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QList<int> nativeErrors() const { return m_native; }

private:
    void takeDiagnostics(short handleType, void *handle);
    bool fetchAll(void *stmt, qint64 maxRows, bool keep);
    bool run(const QString &sql, qint64 maxRows, bool prepared, bool keep);

    void *m_env = nullptr;
    void *m_dbc = nullptr;
    bool m_connected = false;
    int m_queryTimeout = 0;
    QList<ColumnInfo> m_columns;
    QList<QList<QVariantList>> m_results;
    qint64 m_rowCount = 0;
    QString m_error;
    QList<int> m_native;
};
