// libFuzzer target: connection strings and parameter lists, as a user may type
// them or a caller may pass them. Input: one flag byte, then text (UTF-8, or
// UTF-16 with flag 4). The text is used twice: whole, as a connection string;
// cut at U+0001, as the fields of the "MSSQL" page.
//
// Checked on every input, beyond "no crash, no sanitizer report":
// - produce(accept(s)) is stable after one round, and accept(produce(list))
//   gives the list back (first occurrences, non-empty values, writable keys);
// - the read-back fills the empty list with accept(s) and honours the fixed
//   database; page inputs come back from their own connection string;
// - a translated ODBC string, read with FreeTDS's and with unixODBC's/Microsoft's
//   rules, holds exactly the attributes the list asked for, nothing else, also as
//   unixODBC reads it (the low byte of each UTF-16 unit);
//   a refusal happens only for values that cannot be written safely;
// - no error message shows the password: another password of the same shape
//   gives the same message.
#include "data/ConnectionString.h"
#include "data/DatabaseError.h"
#include "data/OdbcTranslation.h"
#include "DBConnect/ConnectionParams.h"
#include "StrUtils/StrUtils.h"
#include "support/OdbcReference.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

using OdbcTranslation::Driver;
using OdbcTranslation::DriverKind;

[[noreturn]] void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "fuzz_connstring: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

void check(bool condition, const char *what, const QString &detail = {})
{
    if (!condition)
        fail(what, detail);
}

const Driver kFreeTds{QStringLiteral("FreeTDS"), DriverKind::FreeTds};
const Driver kMicrosoft{QStringLiteral("ODBC Driver 17 for SQL Server"), DriverKind::Microsoft};

// The list produce() writes, as accept() must give it back.
QStringList writtenLines(const QStringList &params)
{
    QStringList seen;
    QStringList lines;
    for (const QString &line : params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString key = line.left(eq);
        if (seen.contains(key, Qt::CaseInsensitive))
            continue;
        seen.append(key);
        bool writable = !key.front().isSpace() && !key.back().isSpace();
        for (const QChar c : key)
            writable = writable && c != u';' && c != u'{' && c != u'"';
        if (writable && eq + 1 < line.size())
            lines.append(line);
    }
    return lines;
}

// The list with its password swapped for another of the same shape: the characters
// the translation treats apart (NUL, ";", "{", "}") kept, every other one changed.
QStringList withOtherPassword(const QStringList &params)
{
    QStringList result;
    for (const QString &line : params) {
        const QString key = ConnectionString::lineKey(line);
        if (key.compare(u"Password", Qt::CaseInsensitive) != 0) {
            result.append(line);
            continue;
        }
        QString value = ConnectionString::lineValue(line);
        // The driver manager reads a wide string by the low byte of each letter, so a
        // letter that reads as one of these there keeps its place too.
        for (QChar &c : value) {
            const char16_t low = c.unicode() & 0xFF;
            if (low != u'\0' && low != u';' && low != u'{' && low != u'}')
                c = c == u'x' ? u'y' : u'x';
        }
        result.append(key + u'=' + value);
    }
    return result;
}

// Whether a refusal shows the password, decided from where the password went
// rather than from its characters (a message may spell them by chance, e.g. a
// port echoed with its closing quote): the same list with another password of
// the same shape must be refused with the same message.
void checkNoPassword(const DatabaseError &error, const QStringList &params, const Driver &driver)
{
    try {
        const QString odbc = OdbcTranslation::toOdbcConnectionString(withOtherPassword(params),
                                                                      driver);
        fail("refused with this password only", error.message() + u'\n' + odbc);
    } catch (const DatabaseError &other) {
        check(other.message() == error.message()
                  && std::strcmp(other.what(), error.what()) == 0,
              "the error message depends on the password",
              error.message() + u'\n' + other.message());
    }
}

bool safeFor(const Driver &driver, const OdbcReference::Attributes &attributes)
{
    for (const auto &attribute : attributes) {
        if (attribute.second.contains(QChar(u'\0')))
            return false;
        if (driver.kind == DriverKind::FreeTds ? !OdbcReference::commonSafe(attribute.second)
                                               : !OdbcReference::microsoftSafe(attribute.second))
            return false;
    }
    return true;
}

// Translates an MSSQL list and checks the result against the oracle. Returns
// the ODBC string, or an empty one when refused.
QString checkMssqlTranslation(const QStringList &params, const Driver &driver)
{
    const auto intended = OdbcReference::intendedAttributes(
        params,
        driver.kind == DriverKind::FreeTds ? OdbcReference::Kind::FreeTds
                                           : OdbcReference::Kind::Microsoft,
        driver.name);
    const bool writable = intended && safeFor(driver, *intended);
    QString odbc;
    try {
        odbc = OdbcTranslation::toOdbcConnectionString(params, driver);
    } catch (const DatabaseError &error) {
        check(!writable, "refused a list that can be written", error.message());
        check(!error.message().isEmpty(), "empty error message");
        checkNoPassword(error, params, driver);
        return {};
    }
    check(writable, "wrote a list that cannot be written safely", odbc);
    check(odbc.endsWith(u';'), "ODBC string without final ;", odbc);
    if (driver.kind == DriverKind::FreeTds) {
        const auto byFreeTds = OdbcReference::parseFreeTds(odbc);
        check(OdbcReference::sameAttributes(byFreeTds, *intended),
              "FreeTDS reads other attributes",
              odbc + u'\n' + OdbcReference::describe(byFreeTds));
    }
    const auto byDriverManager = OdbcReference::parseDoubledBraces(odbc);
    check(OdbcReference::sameAttributes(byDriverManager, *intended),
          "the driver manager reads other attributes",
          odbc + u'\n' + OdbcReference::describe(byDriverManager));
    const auto byUnixOdbc = OdbcReference::parseDriverManager(odbc);
    check(OdbcReference::sameAttributes(byUnixOdbc,
                                        OdbcReference::driverManagerReading(*intended)),
          "unixODBC reads other attributes in the low bytes",
          odbc + u'\n' + OdbcReference::describe(byUnixOdbc));
    return odbc;
}

// DriverID=ODBC (and anything else): whatever is written is read back as the
// attributes asked for; extra attributes are the user's own and not checked.
void checkOtherTranslation(const QStringList &params)
{
    QString odbc;
    try {
        odbc = OdbcTranslation::toOdbcConnectionString(params, kFreeTds);
    } catch (const DatabaseError &error) {
        checkNoPassword(error, params, kFreeTds);
        return;
    }
    check(ConnectionString::paramValue(params, QStringLiteral("DriverID"))
                  .trimmed()
                  .compare(u"ODBC", Qt::CaseInsensitive)
              == 0,
          "translated an unknown DriverID", odbc);
    if (!ConnectionString::paramValue(params, QStringLiteral("ODBCAdvanced")).trimmed().isEmpty())
        return;
    OdbcReference::Attributes expected;
    const auto want = [&](const char *keyword, const char *param) {
        const QString value = OdbcReference::firstValue(params, QLatin1StringView(param));
        if (!value.isEmpty())
            expected.append({QLatin1StringView(keyword), value});
    };
    want("DRIVER", "ODBCDriver");
    want("DSN", "DataSource");
    want("UID", "User_Name");
    want("PWD", "Password");
    want("DATABASE", "Database");
    const auto byFreeTds = OdbcReference::parseFreeTds(odbc);
    const auto byDriverManager = OdbcReference::parseDoubledBraces(odbc);
    check(OdbcReference::sameAttributes(byFreeTds, expected), "pass-through: FreeTDS differs",
          odbc + u'\n' + OdbcReference::describe(byFreeTds));
    check(OdbcReference::sameAttributes(byDriverManager, expected),
          "pass-through: driver manager differs",
          odbc + u'\n' + OdbcReference::describe(byDriverManager));
    const auto byUnixOdbc = OdbcReference::parseDriverManager(odbc);
    check(OdbcReference::sameAttributes(byUnixOdbc, OdbcReference::driverManagerReading(expected)),
          "pass-through: unixODBC reads other attributes in the low bytes",
          odbc + u'\n' + OdbcReference::describe(byUnixOdbc));
}

void checkConnectionString(const QString &text, quint8 flags)
{
    const QStringList accepted = ConnectionString::accept(text);
    for (const QString &line : accepted)
        check(line.contains(u'='), "accepted line without =", line);
    const QString once = ConnectionString::produce(accepted);
    const QStringList again = ConnectionString::accept(once);
    check(again == writtenLines(accepted), "accept(produce(list)) is not the list",
          text + u'\n' + once + u'\n' + again.join(u'\n'));
    const QString twice = ConnectionString::produce(again);
    check(twice == once, "produce(accept(s)) not stable after one round",
          text + u'\n' + once + u'\n' + twice);

    // The read-back.
    const QString fixedDatabase = (flags & 8) ? QStringLiteral("fixed") : QString();
    QStringList connectionParams;
    const ReadBackResult result =
        ReadConnectionParams(connectionParams, text, fixedDatabase, MssqlPageInputs());
    check(connectionParams == accepted, "read-back did not fill the list with accept");
    check(result.memoText == accepted.join(u'\n'), "memo is not the list");
    check(result.databaseFixed == (!fixedDatabase.isEmpty() && !accepted.isEmpty()),
          "fixed database flag");
    if (result.databaseFixed)
        check(result.inputs.database == fixedDatabase, "fixed database not shown");

    // The translation of whatever list this is.
    const QString driverId = ConnectionString::paramValue(accepted, QStringLiteral("DriverID"));
    if (driverId.trimmed().compare(u"MSSQL", Qt::CaseInsensitive) == 0) {
        checkMssqlTranslation(accepted, kFreeTds);
        checkMssqlTranslation(accepted, kMicrosoft);
    } else {
        checkOtherTranslation(accepted);
    }
}

void checkPage(const QString &text, quint8 flags)
{
    QStringList fields = StrUtils::SplitToStringList(text, QChar(u'\u0001'));
    while (fields.size() < 6)
        fields.append(QString());
    MssqlPageInputs inputs;
    inputs.server = fields.at(0);
    inputs.customPort = flags & 1;
    inputs.portText = fields.at(1).isEmpty() ? QStringLiteral("1433") : fields.at(1);
    inputs.windowsAuthentication = flags & 2;
    inputs.user = fields.at(2);
    inputs.password = fields.at(3);
    inputs.database = fields.at(4);
    const QString application = fields.at(5);

    const QStringList built = BuildConnectionParams(inputs, application);
    const QString produced = ConnectionString::produce(built);
    QStringList connectionParams;
    const ReadBackResult result =
        ReadConnectionParams(connectionParams, produced, QString(), MssqlPageInputs());
    const MssqlPageInputs &back = result.inputs;
    const auto detail = [&] { return produced + u'\n' + result.memoText; };

    check(back.windowsAuthentication == inputs.windowsAuthentication, "Windows authentication",
          detail());
    if (!inputs.windowsAuthentication) {
        check(back.user == inputs.user, "user name did not come back", detail());
        check(back.password == inputs.password, "password did not come back", detail());
    }
    check(back.database == inputs.database, "database did not come back", detail());
    const auto noCommaOrBrace = [](const QString &s) {
        return !s.contains(u',') && !s.contains(u'{') && !s.contains(u'}');
    };
    if (noCommaOrBrace(inputs.server) && !inputs.portText.contains(u'{')
        && !inputs.portText.contains(u'}')) {
        check(back.server == inputs.server, "server did not come back", detail());
        check(back.customPort == inputs.customPort, "custom port did not come back", detail());
        QString port = QStringLiteral("1433");
        if (inputs.customPort) {
            if (const auto converted = PortFromText(inputs.portText))
                port = QString::number(*converted);
        }
        check(back.portText == port, "port did not come back", detail());
    }

    // The translation: the built list and the list that travelled as a string
    // connect alike, and both are checked against the oracle.
    for (const Driver &driver : {kFreeTds, kMicrosoft}) {
        const QString fromBuilt = checkMssqlTranslation(built, driver);
        const QString fromAccepted = checkMssqlTranslation(connectionParams, driver);
        check(fromBuilt == fromAccepted, "string and list connect differently",
              fromBuilt + u'\n' + fromAccepted);
        checkMssqlTranslation(BuildListingParams(inputs, application), driver);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const quint8 flags = data[0];
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const qsizetype length = qsizetype(size - 1);
    QString text;
    if (flags & 4) {   // UTF-16, lone surrogates and all
        text.resize(length / 2);
        std::memcpy(text.data(), bytes, size_t(length / 2) * 2);
    } else {
        text = QString::fromUtf8(bytes, length);
    }
    checkConnectionString(text, flags);
    checkPage(text, flags);
    return 0;
}
