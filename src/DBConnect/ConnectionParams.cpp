/*
 * Converts the page's inputs to a connection's key=value lines and back. Both builders share one
 * routine and differ only in a flag that selects the listing form. Reading back starts from the
 * page's current inputs and lets each recognised line overwrite its field, so the order of lines
 * matters. Port text goes through a strict parser, which yields nothing for text it cannot convert
 * in full.
 */
#include "DBConnect/ConnectionParams.h"

#include "data/ConnectionString.h"
#include "data/ServerAddress.h"

#include <limits>

namespace {

const QString kDefaultApplicationLine = QStringLiteral("ApplicationName=Tarvessa DB locate");

// The flag changes the server and database lines. With server db1 and custom port text 1444, a
// listing gets "SERVER=[db1,1444]" and the other form "SERVER=db1,1444"; without a custom port
// both get "SERVER=db1".
QStringList buildParams(const MssqlPageInputs &inputs, const QString &applicationName,
                        bool forListing)
{
    QStringList params;
    params.append(QStringLiteral("DriverID=MSSQL"));
    if (!inputs.customPort)
        params.append(QStringLiteral("SERVER=") + inputs.server);
    else if (forListing)
        params.append(QStringLiteral("SERVER=[") + inputs.server + u',' + inputs.portText + u']');
    else
        params.append(QStringLiteral("SERVER=") + inputs.server + u',' + inputs.portText);
    if (!applicationName.isEmpty())
        params.append(QStringLiteral("ApplicationName=") + applicationName);
    else
        params.append(kDefaultApplicationLine);
    // The user and password lines are left out under Windows authentication. ReadConnectionParams
    // clears that tick on either line when it has a value, so writing them after "OSAuthent=Yes"
    // would undo the choice on reading back.
    if (inputs.windowsAuthentication) {
        params.append(QStringLiteral("OSAuthent=Yes"));
    } else {
        params.append(QStringLiteral("OSAuthent=No"));
        params.append(QStringLiteral("User_Name=") + inputs.user);
        params.append(QStringLiteral("Password=") + inputs.password);
    }
    params.append(QStringLiteral("MARS=yes"));
    params.append(forListing ? QStringLiteral("DATABASE=master")
                             : QStringLiteral("DATABASE=") + inputs.database);
    if (inputs.trustServerCertificate)
        params.append(QString(ConnectionKeys::trustServerCertificate) + QStringLiteral("=Yes"));
    return params;
}

// Whether the line starts with upperPrefix, its ASCII letters compared without
// regard to case. Only ASCII letters are folded: full Unicode upper-casing would
// let "ı" or "ſ" stand in for a key's "I" or "S".
bool startsWithUpper(const QString &line, QLatin1StringView upperPrefix)
{
    // This check keeps line.at(i) in range below. Only the line is folded, so the prefix must
    // already be in upper case to match.
    if (line.size() < upperPrefix.size())
        return false;
    for (qsizetype i = 0; i < upperPrefix.size(); ++i) {
        char16_t c = line.at(i).unicode();
        if (c >= u'a' && c <= u'z')
            c = c - u'a' + u'A';
        if (c != char16_t(upperPrefix.at(i).unicode()))
            return false;
    }
    return true;
}

// Returns 0 to 15, or -1 for any other character. PortFromText uses it for decimal too, rejecting
// digits not below its base.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

std::optional<int> PortFromText(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    // The prefix comes after the sign, so "-$1F" gives -31. A lone "0" does not count as a prefix
    // and is read as a decimal digit.
    int base = 10;
    if (i < n && text.at(i) == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == u'0'
               && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == n)
        return std::nullopt;   // no digits
    // The negative range reaches one further: 2147483648 is accepted only after a minus sign. The
    // magnitude is held in 64 bits because that value does not fit an int until it is negated.
    const qint64 limit = negative ? -qint64(std::numeric_limits<int>::min())
                                  : qint64(std::numeric_limits<int>::max());
    qint64 magnitude = 0;
    for (; i < n; ++i) {
        const int digit = hexDigit(text.at(i));
        if (digit < 0 || digit >= base)
            return std::nullopt;   // nothing may follow the number
        magnitude = magnitude * base + digit;
        // Checking after each digit keeps the magnitude within the limit before the next
        // multiplication, so even a very long number cannot overflow the 64-bit value.
        if (magnitude > limit)
            return std::nullopt;
    }
    return int(negative ? -magnitude : magnitude);
}

QStringList BuildConnectionParams(const MssqlPageInputs &inputs, const QString &applicationName)
{
    return buildParams(inputs, applicationName, false);
}

QStringList BuildListingParams(const MssqlPageInputs &inputs, const QString &applicationName)
{
    return buildParams(inputs, applicationName, true);
}

ReadBackResult ReadConnectionParams(QStringList &connectionParams,
                                    const QString &connectionString,
                                    const QString &fixedDatabase,
                                    const MssqlPageInputs &current)
{
    ReadBackResult result;
    result.inputs = current;

    // Read as the connection reads it, so braced and quoted values come back
    // exactly as they were typed.
    if (connectionParams.isEmpty())
        connectionParams = ConnectionString::accept(connectionString);
    // Cleared before the early return, so an empty list also resets the tick while the other
    // fields keep their current values.
    result.inputs.windowsAuthentication = false;
    if (connectionParams.isEmpty())
        return result;   // nothing to show, not even the fixed database
    result.memoText = connectionParams.join(u'\n');
    MssqlPageInputs &page = result.inputs;
    for (const QString &line : connectionParams) {
        // The length test demands at least one character after the equals sign, so an empty
        // "SERVER=" leaves the current server in place. The user, password and database lines
        // follow the same rule.
        if (line.size() > 7 && startsWithUpper(line, QLatin1StringView("SERVER="))) {
            QString value = line.mid(7);   // the first "SERVER=" is where the line starts
            const qsizetype closing = value.indexOf(u'}');
            // At most one closing and one opening brace are removed, wherever they stand: "{db1}"
            // becomes "db1". This comes before the split so that braces do not end up in the host
            // or port.
            if (closing >= 0)
                value.remove(closing, 1);
            const qsizetype opening = value.indexOf(u'{');
            if (opening >= 0)
                value.remove(opening, 1);
            const ServerAddress address = ServerAddress::split(value);
            page.server = address.host;
            if (address.port) {
                // The tick is set even when the port text does not convert; then only the old port
                // text remains. An address without a port leaves both as they were.
                page.customPort = true;
                if (const std::optional<int> port = PortFromText(*address.port))
                    page.portText = QString::number(*port);
            }
        }
        if (line.size() > 10 && startsWithUpper(line, QLatin1StringView("USER_NAME="))) {
            page.user = line.mid(10);
            page.windowsAuthentication = false;
        }
        if (line.size() > 9 && startsWithUpper(line, QLatin1StringView("PASSWORD="))) {
            page.password = line.mid(9);
            page.windowsAuthentication = false;
        }
        // Only the start of the line is compared. Since user and password lines clear the tick,
        // whichever of these lines comes last decides.
        if (line.size() >= 13 && startsWithUpper(line, QLatin1StringView("OSAUTHENT=YES")))
            page.windowsAuthentication = true;
        if (fixedDatabase.isEmpty() && line.size() > 9
            && startsWithUpper(line, QLatin1StringView("DATABASE="))) {
            page.database = line.mid(9);
        }
    }
    // A fixed database replaces whatever the page held; database lines were skipped in the loop
    // for the same reason.
    if (!fixedDatabase.isEmpty()) {
        page.database = fixedDatabase;
        result.databaseFixed = true;
    }
    return result;
}
