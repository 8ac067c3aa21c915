#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class Link;

// One connection to SQL Server, described by an ordered parameter list
// ("key=value" lines). Never prompts. Every failure throws DatabaseError.
//
// Threads: a connection and the queries on it are used by one thread at a time,
// whichever it is; the only call another thread may make meanwhile is a
// cancellation (Query::cancel(), Cancellation). A statement sent from another
// thread (Query::prepareOpen()) works on copies and on the shared link (Link),
// never on the connection object. Connections on different threads
// are independent: all they share is the process's ODBC environment
// (OdbcEnvironment), which is created once and safe to use from every thread.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // The parameter list. Changing it takes effect at the next connect().
    [[nodiscard]] const QStringList &params() const;
    void setParams(const QStringList &params);

    // The one-line form: setting it replaces every parameter.
    void setConnectionString(const QString &text);
    [[nodiscard]] QString connectionString() const;

    // Whether the value (a database name from the server, say) can be written into
    // the installed driver's connection string so that every layer reads it as that
    // one value (OdbcTranslation::canPass). A name that cannot goes in the list as
    // ConnectionKeys::currentCatalog instead. Throws DatabaseError when no SQL Server
    // driver is installed.
    [[nodiscard]] static bool canPassInConnectionString(const QString &value);
    // The connection string with only its database changed, the name in the string
    // when it can travel there, else made current after the login (so also when no
    // SQL Server driver is installed, which the connect then reports).
    [[nodiscard]] static QString withDatabase(const QString &connectionString,
                                              const QString &database);

    // The most memory the values of one result of a statement on this connection
    // may take (Batch::run): a larger one is stopped and reported. 512 MB holds more
    // than 3 million rows of "GO" (a million take 100 to 150 MB, with the lengths of
    // their texts) and stays well within a laptop's memory when several windows
    // hold a result each.
    static constexpr qint64 defaultResultBound = qint64(512) * 1024 * 1024;
    void setResultBound(qint64 bytes);
    [[nodiscard]] qint64 resultBound() const;

    // Seconds to wait for the server to answer the login (15 unless changed).
    void setLoginTimeout(int seconds);
    [[nodiscard]] int loginTimeout() const;

    void connect();      // does nothing when already connected
    void disconnect();   // does nothing when not connected
    [[nodiscard]] bool connected() const;

    // For running statements: the ODBC connection handle (SQLHDBC), connecting
    // first if needed.
    void *odbcHandle();

    // For a run on another thread: the link as it is (null when not connected),
    // and the link to keep afterwards (null: the old one was lost or left behind).
    [[nodiscard]] std::shared_ptr<Link> link() const;
    void adopt(std::shared_ptr<Link> link);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
