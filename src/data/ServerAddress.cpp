/*
 * Takes a server's host and port out of connection parameters and answers what to dial. The port
 * stays text as given until checkedPort() turns it into a number, so a bad port is reported there
 * and not while parsing.
 */
#include "data/ServerAddress.h"

#include "data/ConnectionString.h"
#include "data/DatabaseError.h"

ServerAddress ServerAddress::split(const QString &server)
{
    const qsizetype comma = server.indexOf(u',');
    if (comma < 0)
        return {server, std::nullopt};
    return {server.left(comma), server.mid(comma + 1)};
}

ServerAddress ServerAddress::fromParams(const QStringList &params)
{
    QString text = ConnectionString::paramValue(params, ConnectionKeys::server).trimmed();
    // The brackets go before the cut at the comma, as they enclose both parts: "[ db , 1500 ]"
    // becomes "db , 1500", then host "db" and port "1500".
    if (text.size() >= 2 && text.front() == u'[' && text.back() == u']')
        text = text.mid(1, text.size() - 2).trimmed();

    ServerAddress address = split(text);
    address.host = address.host.trimmed();
    // Tests whether there was a comma, not whether text followed it: "db," has an empty port,
    // which keeps Port from being read and makes checkedPort() throw.
    if (!address.port) {
        const QString portParam =
            ConnectionString::paramValue(params, QStringLiteral("Port")).trimmed();
        if (!portParam.isEmpty())
            address.port = portParam;
    }
    if (address.port)
        address.port = address.port->trimmed();
    return address;
}

QString ServerAddress::machine() const
{
    const qsizetype backslash = host.indexOf(u'\\');
    return backslash < 0 ? host : host.left(backslash);
}

bool ServerAddress::namesInstance() const
{
    return host.contains(u'\\');
}

std::optional<int> ServerAddress::checkedPort() const
{
    if (!port)
        return std::nullopt;
    // Accepts only the digits 0 to 9, so a sign or an inner blank is refused.
    bool digitsOnly = !port->isEmpty();
    for (const QChar c : *port)
        digitsOnly = digitsOnly && c >= u'0' && c <= u'9';
    qsizetype first = 0;
    // Leaves at least one digit: "01433" becomes "1433", "000" becomes "0" and fails the range
    // check.
    while (first + 1 < port->size() && port->at(first) == u'0')
        ++first;   // leading zeros
    const QString digits = port->mid(first);
    // At most five digits reach toInt(), so it can't overflow; 0 stands for anything refused.
    const int number = digitsOnly && digits.size() <= 5 ? digits.toInt() : 0;
    if (number < 1 || number > 65535) {
        throw DatabaseError(QStringLiteral("The port \"%1\" given with the server is not a "
                                           "number from 1 to 65535.")
                                .arg(*port));
    }
    return number;
}

std::optional<QString> ServerAddress::dialledPort() const
{
    // For a named instance without a port this returns none.
    if (port || namesInstance())
        return port;
    return QString::number(defaultSqlServerPort);
}
