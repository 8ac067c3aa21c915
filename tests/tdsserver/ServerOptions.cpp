/*
 * Turns the argument list into a ServerOptions in one pass from left to right, starting from the
 * defaults. The first bad argument ends the pass with a message in *error, and what was read so
 * far is dropped. A repeated single-valued option overrides the earlier one, while logins and
 * databases add up.
 */
#include "tdsserver/ServerOptions.h"

namespace tds {

std::optional<ServerOptions> ServerOptions::parse(const QStringList &arguments, QString *error)
{
    ServerOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &option = arguments[i];
        if (option == u"--no-reply-cache") {
            options.reuseReplies = false;
            continue;
        }
        // Each option from here on takes a value. This is checked before the name, so an unknown
        // option at the very end is reported as missing its value.
        if (i + 1 >= arguments.size()) {
            *error = QStringLiteral("missing value after %1").arg(option);
            return std::nullopt;
        }
        // The next argument is the value whatever it looks like: "--port --latency" fails as a bad
        // port.
        const QString value = arguments[++i];
        if (option == u"--port") {
            bool ok = false;
            const uint port = value.toUInt(&ok);
            // toUInt() has already refused signs below zero and non-numbers; the bound keeps the
            // cast to quint16 exact.
            if (!ok || port > 65535) {
                *error = QStringLiteral("bad port: %1").arg(value);
                return std::nullopt;
            }
            options.port = quint16(port);
        } else if (option == u"--latency") {
            bool ok = false;
            const uint ms = value.toUInt(&ok);
            if (!ok || ms > 60000) {
                *error = QStringLiteral("bad latency (0 to 60000 ms): %1").arg(value);
                return std::nullopt;
            }
            options.latencyMs = int(ms);
        } else if (option == u"--max-message") {
            bool ok = false;
            const qint64 bytes = value.toLongLong(&ok);
            if (!ok || bytes < 1) {
                *error = QStringLiteral("bad maximum message size (bytes): %1").arg(value);
                return std::nullopt;
            }
            options.limits.maxMessageBytes = bytes;
        } else if (option == u"--idle-timeout") {
            bool ok = false;
            const uint seconds = value.toUInt(&ok);
            if (!ok || seconds > 86400) {
                *error = QStringLiteral("bad idle timeout (0 to 86400 s): %1").arg(value);
                return std::nullopt;
            }
            // The bound above keeps this within int: 86400 s is 86,400,000 ms.
            options.limits.idleTimeoutMs = int(seconds * 1000);
        } else if (option == u"--encryption") {
            const QStringList names = {QStringLiteral("off"), QStringLiteral("on"),
                                       QStringLiteral("not-supported"),
                                       QStringLiteral("required")};
            const qsizetype index = names.indexOf(value);
            if (index < 0) {
                *error = QStringLiteral("bad encryption (not-supported, off, on or required): %1")
                             .arg(value);
                return std::nullopt;
            }
            // The list's order is therefore part of the meaning: "on" is at index 1 and becomes
            // Encryption(1). Reordering the names would change the setting.
            options.encryption = Encryption(index);   // in the order of the wire's values
        } else if (option == u"--login") {
            const QStringList parts = value.split(u':');
            // "sa:" is accepted as a login with an empty password, but ":pw" has no user and is
            // refused. A third colon-separated part is the default database, so a password given
            // here can't contain a colon.
            if (parts.size() < 2 || parts.size() > 3 || parts[0].isEmpty()) {
                *error = QStringLiteral("bad login (USER:PASSWORD[:DEFAULTDB]): %1").arg(value);
                return std::nullopt;
            }
            options.logins.append(LoginOption{parts[0], parts[1], parts.value(2)});
        } else if (option == u"--database") {
            // Only the first colon separates, so a script path may hold more: "Shop:C:/a.sql"
            // gives the name Shop and the file C:/a.sql.
            const qsizetype colon = value.indexOf(u':');
            const QString name = colon < 0 ? value : value.left(colon);
            if (name.isEmpty()) {
                *error = QStringLiteral("bad database (NAME[:SCRIPTFILE]): %1").arg(value);
                return std::nullopt;
            }
            options.databases.append(DatabaseOption{name, colon < 0 ? QString()
                                                                  : value.mid(colon + 1)});
        } else {
            *error = QStringLiteral("unknown option %1").arg(option);
            return std::nullopt;
        }
    }
    return options;
}

} // namespace tds
