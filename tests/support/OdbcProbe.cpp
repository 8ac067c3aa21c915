/*
 * Talks to a server through the plain ODBC C API and keeps rows, columns and diagnostics for a
 * test to look at. connect() opens the one connection; exec(), prepareAndExec() and count() all go
 * through run(), which uses a fresh statement handle per call and hands each result set to
 * fetchAll(). Each run discards the results of the previous one. Diagnostics are replaced only
 * when a later call fails, so they mean something only after a false or -1.
 */
#include "support/OdbcProbe.h"

#include <sql.h>
#include <sqlext.h>

// The casts between SQLWCHAR and char16_t below rely on equal size; a driver manager built with
// 4-byte characters must not compile here.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));

static std::u16string wide(const QString &text)
{
    return text.toStdU16String();
}

// The pointer is good only while text lives unchanged, so callers keep the string in a local
// variable across the ODBC call.
static SQLWCHAR *sqlw(std::u16string &text)
{
    return reinterpret_cast<SQLWCHAR *>(text.data());
}

OdbcProbe::OdbcProbe()
{
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
    // The version has to be set before a connection handle can be allocated from the environment.
    SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
}

OdbcProbe::~OdbcProbe()
{
    // ODBC wants this order: disconnect, then free the connection, then its environment.
    disconnect();
    SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

// Values go in as given, so one with a semicolon must arrive already in braces. User and password
// are replaced in a single arg() call, so a "%3" inside the user name is not taken for a
// placeholder.
QString OdbcProbe::connectionString(quint16 port, const QString &user, const QString &password,
                                    const QString &database)
{
    QString text = QStringLiteral("DRIVER={FreeTDS};Server=127.0.0.1;Port=%1;UID=%2;PWD=%3;"
                                  "TDS_Version=7.4;ClientCharset=UTF-8;")
                       .arg(port)
                       .arg(user, password);
    if (!database.isEmpty())
        text += QStringLiteral("Database=%1;").arg(database);
    return text;
}

void OdbcProbe::takeDiagnostics(short handleType, void *handle)
{
    m_error.clear();
    m_native.clear();
    // Records count from 1; the first call that does not succeed marks the end.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(handleType, handle, i, state, &native, message,
                                          SQLSMALLINT(std::size(message)), &length)))
            break;
        m_native.append(int(native));
        // For a cut-off message, length is the full length, not what the buffer holds: 1500 is
        // capped to the 1023 characters that fit before the terminator.
        m_error += QStringLiteral("%1 (%2) %3\n")
                       .arg(QString::fromUtf16(reinterpret_cast<char16_t *>(state)))
                       .arg(native)
                       .arg(QString::fromUtf16(reinterpret_cast<char16_t *>(message),
                                               qMin<qsizetype>(length, 1023)));
    }
}

bool OdbcProbe::connect(const QString &connectionString, int loginTimeoutSeconds)
{
    disconnect();
    // Takes effect only if set before connecting.
    SQLSetConnectAttr(m_dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(SQLULEN(loginTimeoutSeconds)), 0);
    std::u16string in = wide(connectionString);
    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const SQLRETURN r = SQLDriverConnectW(m_dbc, nullptr, sqlw(in), SQLSMALLINT(in.size()), out,
                                          SQLSMALLINT(std::size(out)), &outLength,
                                          SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(r)) {
        takeDiagnostics(SQL_HANDLE_DBC, m_dbc);
        return false;
    }
    m_connected = true;
    return true;
}

void OdbcProbe::disconnect()
{
    // The flag makes repeated calls harmless, as connect() and the destructor both call this
    // without asking.
    if (m_connected)
        SQLDisconnect(m_dbc);
    m_connected = false;
}

bool OdbcProbe::exec(const QString &sql, qint64 maxRows)
{
    return run(sql, maxRows, false, true);
}

bool OdbcProbe::prepareAndExec(const QString &sql)
{
    return run(sql, -1, true, true);
}

// Rows of all result sets together. The values are still read from the driver, just not stored.
qint64 OdbcProbe::count(const QString &sql)
{
    return run(sql, -1, false, false) ? m_rowCount : -1;
}

bool OdbcProbe::run(const QString &sql, qint64 maxRows, bool prepared, bool keep)
{
    m_columns.clear();
    m_results.clear();
    m_rowCount = 0;
    SQLHSTMT stmt = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt))) {
        takeDiagnostics(SQL_HANDLE_DBC, m_dbc);
        return false;
    }
    if (m_queryTimeout > 0)
        SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(SQLULEN(m_queryTimeout)), 0);
    std::u16string text = wide(sql);
    bool ok = prepared
                  ? SQL_SUCCEEDED(SQLPrepareW(stmt, sqlw(text), SQLINTEGER(text.size())))
                        && SQL_SUCCEEDED(SQLExecute(stmt))
                  : SQL_SUCCEEDED(SQLExecDirectW(stmt, sqlw(text), SQLINTEGER(text.size())));
    if (ok)
        ok = fetchAll(stmt, maxRows, keep);
    // Only a negative maxRows goes on to further result sets; with a limit, even 0, the first is
    // the only one read.
    while (ok && maxRows < 0) {
        const SQLRETURN more = SQLMoreResults(stmt);
        if (more == SQL_NO_DATA)
            break;
        ok = SQL_SUCCEEDED(more) && fetchAll(stmt, maxRows, keep);
    }
    // The diagnostics belong to the statement handle and are gone once it is freed.
    if (!ok)
        takeDiagnostics(SQL_HANDLE_STMT, stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return ok;
}

// Reads a value of fixed size with SQLGetData as cType, into *out unless out is null.
template <typename T>
static bool readFixed(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, QVariant *out)
{
    T v = 0;
    SQLLEN indicator = 0;
    const bool ok = SQL_SUCCEEDED(SQLGetData(stmt, column, cType, &v, 0, &indicator));
    // A null value leaves v at 0, so only the indicator tells it from a real zero.
    if (out)
        *out = indicator == SQL_NULL_DATA ? QVariant() : QVariant::fromValue(v);
    return ok;
}

// Reads one value with SQLGetData in the C type its SQL type asks for, into
// *out unless out is null.
static bool readValue(SQLHSTMT stmt, SQLUSMALLINT column, int sqlType, QVariant *out)
{
    switch (sqlType) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
        return readFixed<qint64>(stmt, column, SQL_C_SBIGINT, out);
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_REAL:
        return readFixed<double>(stmt, column, SQL_C_DOUBLE, out);
    default:
        break;
    }
    // Every other type, decimals and dates included, is read as text.
    SQLLEN indicator = 0;
    QString text;
    char16_t buffer[2048];
    // A long value comes in pieces, each SQLGetData call continuing where the last one stopped.
    for (;;) {
        const SQLRETURN r = SQLGetData(stmt, column, SQL_C_WCHAR, buffer, sizeof buffer,
                                       &indicator);
        if (r == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(r))
            return false;
        if (indicator == SQL_NULL_DATA) {
            if (out)
                *out = QVariant();
            return true;
        }
        const qsizetype room = qsizetype(std::size(buffer)) - 1;
        // The indicator gives the bytes left before this call. For 5000 characters it is 10000,
        // then 5906, then 1812, so the pieces are 2047, 2047 and 906 characters.
        const qsizetype got = indicator == SQL_NO_TOTAL || indicator / 2 > room
                                  ? room
                                  : qsizetype(indicator / 2);
        if (out)
            text.append(QStringView(buffer, got));
        // Success with info means the piece was cut off and more follows.
        if (r == SQL_SUCCESS)
            break;
    }
    if (out)
        *out = text;
    return true;
}

bool OdbcProbe::fetchAll(void *stmt, qint64 maxRows, bool keep)
{
    SQLSMALLINT count = 0;
    SQLNumResultCols(stmt, &count);
    QList<ColumnInfo> columns;
    for (SQLUSMALLINT i = 1; i <= count; ++i) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        SQLDescribeColW(stmt, i, name, 256, &nameLength, &type, &size, &digits, &nullable);
        columns.append(ColumnInfo{QString::fromUtf16(reinterpret_cast<char16_t *>(name),
                                                     nameLength),
                                  type, size, digits, nullable == SQL_NULLABLE});
    }
    // A statement without a result set, such as an INSERT, adds no entry to m_results.
    if (count == 0)
        return true;
    // m_columns describes the first result set only; later ones are read by their own local
    // columns.
    if (m_results.isEmpty())
        m_columns = columns;
    // Added even when no row follows or none is kept, so entries match result sets.
    QList<QVariantList> &rows = m_results.emplace_back();
    for (qint64 n = 0; maxRows < 0 || n < maxRows; ++n) {
        const SQLRETURN r = SQLFetch(stmt);
        // The cursor stays open here, so that run() can ask for the next result set.
        if (r == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(r))
            return false;
        QVariantList row(keep ? count : 0);
        for (SQLUSMALLINT i = 1; i <= count; ++i) {
            if (!readValue(stmt, i, columns[i - 1].sqlType, keep ? &row[i - 1] : nullptr))
                return false;
        }
        if (keep)
            rows.append(row);
        ++m_rowCount;
    }
    // Reached only when the limit ends the loop; closing the cursor drops the unread rows.
    SQLFreeStmt(stmt, SQL_CLOSE);
    return true;
}
