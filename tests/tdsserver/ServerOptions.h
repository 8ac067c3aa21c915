#pragma once

#include "tdsserver/TdsServer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tds {

// The command line of the tdsserver program:
//   tdsserver [--port N] [--latency MS] [--no-reply-cache]
//             [--encryption not-supported|off|on|required]
//             [--max-message BYTES] [--idle-timeout SECONDS]
//             [--login USER:PASSWORD[:DEFAULTDB]]... [--database NAME[:SCRIPTFILE]]...
// --latency delays every reply by MS milliseconds, as a server behind a VPN answers.
// --no-reply-cache computes every reply from the data, as SQL Server does, rather
// than sending the reply to the same batch again (for benchmarks).
// --encryption is what the server answers a client's PRELOGIN (see Encryption); off,
// as servers are unless told otherwise, by default.
// --max-message and --idle-timeout set the Limits (16 MB and none by default).
struct ServerOptions
{
    struct LoginOption
    {
        QString user;
        QString password;
        QString defaultDatabase;   // empty: master
    };
    struct DatabaseOption
    {
        QString name;
        QString scriptFile;   // empty: the bare schema
    };

    quint16 port = 0;
    int latencyMs = 0;
    Encryption encryption = Encryption::Off;
    bool reuseReplies = true;
    Limits limits;
    QList<LoginOption> logins;
    QList<DatabaseOption> databases;

    // Empty with *error set when the arguments (program name excluded) are wrong.
    [[nodiscard]] static std::optional<ServerOptions> parse(const QStringList &arguments,
                                                           QString *error);
};

} // namespace tds
