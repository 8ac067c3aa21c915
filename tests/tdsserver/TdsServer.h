#pragma once

#include "tdsserver/ServerCertificate.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

struct sqlite3;

// A SQL Server stand-in for tests, benchmarks and the demo: speaks TDS 7.4 on
// 127.0.0.1 to the FreeTDS ODBC driver, over TLS as SQL Server does, and answers the
// statements the program sends from SQLite data. Runs on threads of its own, so a test may block in an
// ODBC call on its own thread while the server answers. All members thread-safe.
namespace tds {

enum class DatabaseState { Online, Offline, Restoring, Recovering, Suspect };

// The ENCRYPTION values of the PRELOGIN exchange (the wire's numbers). As the server's
// setting: NotSupported answers that it cannot encrypt; Off (what servers use unless
// told otherwise) encrypts the login only, or everything when the client asks for it;
// On and Required encrypt everything and refuse a client that will not. TLS runs
// inside the PRELOGIN packets as SQL Server does, with the server's certificate.
enum class Encryption : quint8 { Off = 0, On = 1, NotSupported = 2, Required = 3 };

// What the server saw of one connection, from its PRELOGIN on.
struct ConnectionRecord
{
    std::optional<Encryption> requested;   // the client's ENCRYPTION (none: no PRELOGIN)
    std::optional<Encryption> answered;    // the server's
    bool tls = false;                      // a TLS handshake was completed
    qint64 bytesAfterPrelogin = 0;         // all the client sent after its PRELOGIN (if any)
    bool loginEncrypted = false;           // the LOGIN7 came inside TLS
    int requestsInClear = 0;               // after the login: messages outside TLS
    int requestsEncrypted = 0;             //   and inside it
    bool ended = false;                    // the connection is closed
    QString closedBecause;                 // once ended: why, in words
};

// Bounds on what a client may do; a client that passes one is disconnected (and a
// request that is too large is first refused with an error).
struct Limits
{
    qint64 maxMessageBytes = 16 * 1024 * 1024;   // one request message, headers excluded
    int idleTimeoutMs = 0;   // sending nothing this long, before or after the login; 0: no limit
};

// What a login asked for, as the server received it.
struct LoginRecord
{
    QString user;
    QString application;
    QString database;     // as requested (empty when the client named none)
    bool integrated = false;
    bool succeeded = false;
};

// Read by each login and batch as it arrives. A delayed batch that the client cancels
// (SQLCancel, query timeout) is answered with the attention acknowledgement; a delayed login is
// given up when the client leaves. Replies of at most closeAfterRows rows (all results
// of a batch together) are sent whole.
struct Faults
{
    int closeAfterRows = -1;   // drop the connection after sending N rows of a reply
    int loginDelayMs = 0;      // wait before answering a login
    int batchDelayMs = 0;      // wait before answering a batch (not one of SETs alone)
    int latencyMs = 0;         // wait before every reply, as a distant server's link does
    bool reuseReplies = true;  // false: compute every reply, as SQL Server does
    bool ignoreAttention = false; // a delayed batch waits on through a cancel
    bool refuseLogins = false; // answer every login with 18456
};

// The schema of a user database (SQLite), created by addDatabase():
//   Client(dclink INTEGER, account NVARCHAR(50), name NVARCHAR(100))
//   Vendor(dclink INTEGER, account NVARCHAR(50), name NVARCHAR(100))
//   PostAR(AutoIdx INTEGER PRIMARY KEY, cAllocs TEXT, ...)
//   Allocs(module TEXT, dclink INTEGER, iFromRecID INTEGER, iToRecID INTEGER,
//          fAmount REAL, fAmountForeign REAL)   -- behind dbo._efnAllocsARAP
// A script may drop any of them to make a statement fail (e.g. error 208), or
// recreate PostAR with cAllocs REAL or INTEGER (cAllocs keeps its declared type).
// The system databases master, tempdb, model, msdb (ids 1-4) are empty; user
// databases get ids from 5 in the order they are added.
//
// Statements answered (matched on whitespace-collapsed, case-folded text):
//   - the database list: "select name from master.sys.sysdatabases" / "Where
//     DATABASEPROPERTYEX(name, 'STATUS') = 'ONLINE'" / ["AND dbid > 4"] / "order by name";
//   - the discrepancy query (30 lines; see DiscrepancyOracle.h), rows by transaction key,
//     and its batched form for several accounts (a result per account);
//   - the allocations form (AllocationsOracle.h) and the posted transactions statement
//     (PostedRows.h) of the allocations window;
//   - a plain select over one table, the account list among them (see GenericSelect.h):
//       select <col>[, <col>]... | * from [dbo.]<table> [order by <col> [asc|desc]]
//     declared SQLite types map to INT, NVARCHAR(n), VARCHAR(n), NUMERIC(p,s), FLOAT
//     (see SqliteColumns.h); declare exact numbers of more than 15 digits as
//     TEXT NUMERIC(p,s) and store them as text (or store them as BLOBs of digits);
//   - a select of constants without FROM (select 1, select N'x' AS name; LiteralSelect.h);
//   - SET statements (SET NOCOUNT ON, SET TEXTSIZE n, ...): a DONE each, nothing changes;
//     a batch may start with them in front of any statement above;
//   - USE [name] (or USE name) alone: the connection's database changes (UseStatement.h);
//   - anything else: error 102, 208 or 2812 naming what was not understood.
// RPC requests get error 50000 and are logged as "<rpc>". A reply built from a
// database's data is kept and sent again for the same batch text until the data changes
// (unless Faults::reuseReplies is off).
//
// Protocol faults close the connection, as SQL Server does: a PRELOGIN that does not
// parse, a packet larger than the packet size (32,767 bytes until the login sets it),
// a message larger than Limits::maxMessageBytes (after error 50000, class 20), a client
// idle for longer than Limits::idleTimeoutMs. Each connection's record says why it closed.
//
// Logins: user names compare case-insensitively, passwords exactly. A wrong password
// or unknown user gives 18456; a database that is unknown or not online gives 4060
// then 18456; an integrated-security login gives 18452. No database named in the
// login means the login's default database.
class TdsServer
{
public:
    TdsServer();
    ~TdsServer();   // stops

    // Listens on 127.0.0.1; port 0 picks a free one. Returns the port. Throws
    // std::runtime_error when it cannot listen. May follow stop() (same or new port).
    quint16 start(quint16 port = 0);
    void stop();    // stops listening and drops every connection
    [[nodiscard]] quint16 port() const;

    void addLogin(const QString &user, const QString &password,
                  const QString &defaultDatabase = QStringLiteral("master"));

    // A user database with the schema above, then the SQLite script run on it.
    // Database names compare case-insensitively; a name already taken throws
    // std::runtime_error, and so does a failing script (with SQLite's message).
    void addDatabase(const QString &name, const QString &script = {},
                     DatabaseState state = DatabaseState::Online);
    void setDatabaseState(const QString &name, DatabaseState state);
    void exec(const QString &database, const QString &script);
    // For bulk building (see BulkInsert.h), before start() or while no client of this
    // database is waiting for an answer: the handle is not locked against the server.
    [[nodiscard]] sqlite3 *sqliteHandle(const QString &database);

    void setFaults(const Faults &faults);
    // For the connections that start from now on.
    void setLimits(const Limits &limits);
    // Called on a connection's thread as it closes, with its number (from 1, in the order
    // of arrival) and why it closed; none unless set.
    void setCloseLog(std::function<void(int connection, const QString &why)> log);
    // For the connections that start from now on; Off unless set.
    void setEncryption(Encryption encryption);
    // The certificate presented to the connections that start from now on;
    // TlsContext::standard() unless set. Throws std::runtime_error when OpenSSL does
    // not take it.
    void setCertificate(const ServerCertificate &certificate);

    // The statement log, of the last maxLogEntries connections, logins and batches (a
    // demo server runs for long). A connection's record is kept up to date as it goes;
    // a login is recorded once its answer is decided.
    static constexpr qsizetype maxLogEntries = 10000;
    [[nodiscard]] QList<ConnectionRecord> connections() const;
    [[nodiscard]] QList<LoginRecord> logins() const;
    [[nodiscard]] QStringList batches() const;   // each batch's exact text
    // Batches of SET statements alone, which drivers send after a login (FreeTDS's
    // SET TEXTSIZE), kept apart from the statements in batches().
    [[nodiscard]] QStringList settingBatches() const;
    [[nodiscard]] int attentions() const;        // cancels acknowledged
    void clearLog();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tds
