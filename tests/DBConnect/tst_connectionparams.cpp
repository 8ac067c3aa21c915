/*
 * Checks how the inputs of the MSSQL page become a list of "key=value" lines, how that list
 * travels as one connection string, and how the string fills the page again. The build and listing
 * tests look at the way out and the readBack tests at the way back. roundTrip sends awkward values
 * both ways, then compares the ODBC strings made from the list before and after the journey. The
 * portFromText table fixes which texts count as a port number. Nearly all pages come from page(),
 * with trusting() for the one flag it leaves alone.
 */
#include "data/ConnectionString.h"
#include "data/DatabaseError.h"
#include "data/OdbcTranslation.h"
#include "DBConnect/ConnectionParams.h"

#include <QTest>

// Lets QTest::addColumn and QFETCH carry the struct as a column of a test table, which they do by
// its meta-type.
Q_DECLARE_METATYPE(MssqlPageInputs)

class TestConnectionParams : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test: it
    // fills the table for the slot of the same name, which then runs once per row.
    void build_data();
    void build();
    void listing_data();
    void listing();
    void trustTravelsLastInTheString();
    void emptyPasswordNotInString();
    void readBack_data();
    void readBack();
    void readBackUsesGivenList();
    void readBackFillsEmptyList();
    void portFromText_data();
    void portFromText();
    void roundTrip_data();
    void roundTrip();
};

namespace {

// Leaves trustServerCertificate at the struct's default; trusting() sets it. The port text is
// taken even when customPort is false, so that rows can show what becomes of a port that is typed
// but not ticked.
MssqlPageInputs page(const QString &server, bool customPort, const QString &port, bool windows,
                     const QString &user, const QString &password, const QString &database)
{
    MssqlPageInputs inputs;
    inputs.server = server;
    inputs.customPort = customPort;
    inputs.portText = port;
    inputs.windowsAuthentication = windows;
    inputs.user = user;
    inputs.password = password;
    inputs.database = database;
    return inputs;
}

// Takes the page by value, so the caller's page stays as it was and the call can be wrapped round
// page() within a row.
MssqlPageInputs trusting(MssqlPageInputs inputs)
{
    inputs.trustServerCertificate = true;
    return inputs;
}

// Puts both pages of a failed comparison into words, as QVERIFY2 prints only the text it is given.
// The flags appear as 0 or 1. User, password and database go into one arg() call, which replaces
// in a single pass, so a "%1" inside one of them is not taken for a placeholder. The trust flag is
// not part of the text.
QString describe(const MssqlPageInputs &p)
{
    return QStringLiteral("server<%1> custom<%2> port<%3> windows<%4> user<%5> password<%6> "
                          "database<%7>")
        .arg(p.server)
        .arg(p.customPort)
        .arg(p.portText)
        .arg(p.windowsAuthentication)
        .arg(p.user, p.password, p.database);
}

} // namespace

// The expected lists are complete and in order, since build() compares them as a whole: one line
// too many, missing or moved fails the row.
void TestConnectionParams::build_data()
{
    QTest::addColumn<MssqlPageInputs>("inputs");
    QTest::addColumn<QString>("application");
    QTest::addColumn<QStringList>("params");

    QTest::newRow("SQL authentication, every line in order")
        << page("srv", false, "1433", false, "sa", "pw", "acc") << "Allocation Checker"
        << QStringList{"DriverID=MSSQL", "SERVER=srv", "ApplicationName=Allocation Checker",
                       "OSAuthent=No", "User_Name=sa", "Password=pw", "MARS=yes",
                       "DATABASE=acc"};
    // User and password are filled in on purpose: with Windows authentication they must not reach
    // the list, even if the page still holds them.
    QTest::newRow("Windows authentication has no user or password line")
        << page("srv", false, "1433", true, "sa", "pw", "acc") << "Allocation Checker"
        << QStringList{"DriverID=MSSQL", "SERVER=srv", "ApplicationName=Allocation Checker",
                       "OSAuthent=Yes", "MARS=yes", "DATABASE=acc"};
    QTest::newRow("empty application name gives the default line")
        << page("srv", false, "1433", true, "", "", "acc") << QString()
        << QStringList{"DriverID=MSSQL", "SERVER=srv", "ApplicationName=Tarvessa DB locate",
                       "OSAuthent=Yes", "MARS=yes", "DATABASE=acc"};
    // Server and port are joined by a comma without any brackets here; the listing variant of the
    // same input, further down, has square ones.
    QTest::newRow("custom port joins server and port text")
        << page("srv", true, "1450", true, "", "", "acc") << "A"
        << QStringList{"DriverID=MSSQL", "SERVER=srv,1450", "ApplicationName=A", "OSAuthent=Yes",
                       "MARS=yes", "DATABASE=acc"};
    QTest::newRow("port text ignored without custom port")
        << page("srv", false, "1450", true, "", "", "acc") << "A"
        << QStringList{"DriverID=MSSQL", "SERVER=srv", "ApplicationName=A", "OSAuthent=Yes",
                       "MARS=yes", "DATABASE=acc"};
    // An empty value still gets its line in the list, for the password as for the database. The
    // password line is dropped only later, when the list becomes a string; see
    // emptyPasswordNotInString().
    QTest::newRow("empty password keeps its line")
        << page("srv", false, "1433", false, "sa", "", "") << "A"
        << QStringList{"DriverID=MSSQL", "SERVER=srv", "ApplicationName=A", "OSAuthent=No",
                       "User_Name=sa", "Password=", "MARS=yes", "DATABASE="};
    // The list needs no quoting, because each line is one pair and ends where the string ends.
    // Blanks, ";", "=" and braces therefore stand in it unchanged, and quoting is left to
    // ConnectionString::produce().
    QTest::newRow("values written as typed")
        << page(" s;v ", false, "1433", false, "{u}", "a;b", "d=b") << "A"
        << QStringList{"DriverID=MSSQL", "SERVER= s;v ", "ApplicationName=A", "OSAuthent=No",
                       "User_Name={u}", "Password=a;b", "MARS=yes", "DATABASE=d=b"};
    // The place at the end matters: the flag adds one line and moves none of the others.
    QTest::newRow("Trust server certificate: one line more, last")
        << trusting(page("srv", false, "1433", true, "", "", "acc")) << "A"
        << QStringList{"DriverID=MSSQL", "SERVER=srv", "ApplicationName=A", "OSAuthent=Yes",
                       "MARS=yes", "DATABASE=acc", "TrustServerCertificate=Yes"};
}

void TestConnectionParams::build()
{
    QFETCH(MssqlPageInputs, inputs);
    QFETCH(QString, application);
    QFETCH(QStringList, params);
    QCOMPARE(BuildConnectionParams(inputs, application), params);
}

// The listing list differs from the one for OK in two points: the database is "master" whatever
// the page says, and a server with a custom port stands in square brackets.
void TestConnectionParams::listing_data()
{
    QTest::addColumn<MssqlPageInputs>("inputs");
    QTest::addColumn<QString>("application");
    QTest::addColumn<QStringList>("params");

    QTest::newRow("custom port in square brackets, database master")
        << page("srv", true, "1450", false, "sa", "pw", "acc") << "Allocation Checker"
        << QStringList{"DriverID=MSSQL", "SERVER=[srv,1450]",
                       "ApplicationName=Allocation Checker", "OSAuthent=No", "User_Name=sa",
                       "Password=pw", "MARS=yes", "DATABASE=master"};
    // Without a custom port there are no brackets, and the backslash of a named instance stays as
    // it is. The "1450" in the port text is ignored, as in build_data().
    QTest::newRow("no custom port: plain server")
        << page("srv\\INST", false, "1450", true, "", "", "") << QString()
        << QStringList{"DriverID=MSSQL", "SERVER=srv\\INST", "ApplicationName=Tarvessa DB locate",
                       "OSAuthent=Yes", "MARS=yes", "DATABASE=master"};
    QTest::newRow("Trust server certificate as for OK")
        << trusting(page("srv", false, "1433", true, "", "", "")) << "A"
        << QStringList{"DriverID=MSSQL", "SERVER=srv", "ApplicationName=A", "OSAuthent=Yes",
                       "MARS=yes", "DATABASE=master", "TrustServerCertificate=Yes"};
}

void TestConnectionParams::listing()
{
    QFETCH(MssqlPageInputs, inputs);
    QFETCH(QString, application);
    QFETCH(QStringList, params);
    QCOMPARE(BuildListingParams(inputs, application), params);
}

// Follows the trust line through the string: from the built list into the text, through a change
// of database, and back into a list that the ODBC translation understands.
void TestConnectionParams::trustTravelsLastInTheString()
{
    const QStringList params =
        BuildConnectionParams(trusting(page("srv", true, "1450", false, "sa", "pw", "acc")), "A");
    const QString text = ConnectionString::produce(params);
    // "srv,1450" gets braces when the string is made, though it had none in the list. The other
    // values here need no quoting and go in as they are.
    QCOMPARE(text, "DriverID=MSSQL;SERVER={srv,1450};ApplicationName=A;OSAuthent=No;"
                   "User_Name=sa;Password=pw;MARS=yes;DATABASE=acc;TrustServerCertificate=Yes");
    // Every later connection of the run keeps it, whatever its database.
    QCOMPARE(ConnectionString::withDatabase(text, QStringLiteral("other")),
             "DriverID=MSSQL;SERVER={srv,1450};ApplicationName=A;OSAuthent=No;"
             "User_Name=sa;Password=pw;MARS=yes;TrustServerCertificate=Yes;DATABASE=other");
    // accept() splits the string into lines again, so this checks that the flag is still
    // recognised after the whole way through text.
    QVERIFY(OdbcTranslation::trustsServerCertificate(ConnectionString::accept(text)));
}

// An empty password has a line in the list but no pair in the string. Both halves are checked, so
// a change that drops the line too early fails here as well.
void TestConnectionParams::emptyPasswordNotInString()
{
    const QStringList params =
        BuildConnectionParams(page("srv", true, "1450", false, "sa", "", "acc"), "A");
    QVERIFY(params.contains("Password="));
    const QString text = ConnectionString::produce(params);
    QCOMPARE(text, "DriverID=MSSQL;SERVER={srv,1450};ApplicationName=A;OSAuthent=No;"
                   "User_Name=sa;MARS=yes;DATABASE=acc");
}

// "current" is what the page shows before reading and "expected" what it must show afterwards.
// Fields the text does not mention keep their current value, except Windows authentication, which
// starts cleared on each reading.
void TestConnectionParams::readBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fixedDatabase");
    QTest::addColumn<MssqlPageInputs>("current");
    QTest::addColumn<MssqlPageInputs>("expected");
    QTest::addColumn<bool>("databaseFixed");

    const MssqlPageInputs blank;
    // Each field differs from the default, apart from customPort and the trust flag, so a field
    // that was kept can be told from one that was reset.
    const MssqlPageInputs filled = page("old", false, "2000", true, "ou", "op", "odb");
    // Changes one copy of a page, for rows whose expected result is the current page with a single
    // difference.
    const auto with = [](MssqlPageInputs p, auto change) {
        change(p);
        return p;
    };

    QTest::newRow("port, Windows authentication, database")
        << "DriverID=MSSQL;SERVER=srv,1450;OSAuthent=Yes;DATABASE=acc" << QString() << blank
        << page("srv", true, "1450", true, "", "", "acc") << false;
    // Keys are matched without regard to case. The port text "2000" survives because the server
    // carries no port, and the Windows tick of "filled" is gone.
    QTest::newRow("keys in lower case")
        << "server=s;user_name=u;password=p;database=d" << QString() << filled
        << page("s", false, "2000", false, "u", "p", "d") << false;
    QTest::newRow("SERVER={srv}") << "SERVER={srv}" << QString() << blank
                                        << page("srv", false, "1433", false, "", "", "")
                                        << false;
    // The comma alone ticks Custom Port. "abc" is no number, so the port text stays at "2000"
    // instead of becoming empty or 0.
    QTest::newRow("SERVER=srv,abc keeps the port")
        << "SERVER=srv,abc" << QString() << filled
        << page("srv", true, "2000", false, "ou", "op", "odb") << false;
    QTest::newRow("SERVER=srv,1450x keeps the port")
        << "SERVER=srv,1450x" << QString() << filled
        << page("srv", true, "2000", false, "ou", "op", "odb") << false;
    QTest::newRow("produced SERVER={srv,1450}")
        << "SERVER={srv,1450}" << QString() << blank
        << page("srv", true, "1450", false, "", "", "") << false;
    QTest::newRow("mended: braced user, password, database come back without braces")
        << "User_Name={p@ss};Password={a;b};DATABASE={d=b}" << QString() << blank
        << page("", false, "1433", false, "p@ss", "a;b", "d=b") << false;
    // Inside double quotes a doubled quote stands for one, and a ";" does not end the value:
    // "a"";b" is read as a";b.
    QTest::newRow("mended: quoted value with doubled quote")
        << "Password=\"a\"\";b\"" << QString() << blank
        << page("", false, "1433", false, "", "a\";b", "") << false;
    // Lines are read in order, and a user line clears Windows authentication. Here it comes after
    // OSAuthent=Yes and so has the last word; the next row swaps the two and the tick stays.
    QTest::newRow("OSAuthent=Yes before user: clear")
        << "OSAuthent=Yes;User_Name=u" << QString() << blank
        << page("", false, "1433", false, "u", "", "") << false;
    QTest::newRow("user before OSAuthent=Yes: set")
        << "User_Name=u;OSAuthent=Yes" << QString() << blank
        << page("", false, "1433", true, "u", "", "") << false;
    QTest::newRow("password line clears Windows authentication too")
        << "OSAuthent=Yes;Password=p" << QString() << blank
        << page("", false, "1433", false, "", "p", "") << false;
    QTest::newRow("other keys change no field")
        << "DriverID=MSSQL;ApplicationName=x;MARS=yes;Foo=bar" << QString() << filled
        << with(filled, [](MssqlPageInputs &p) { p.windowsAuthentication = false; }) << false;
    // A key with nothing behind it does not empty its field: server, user, password and database
    // all stay as they were. Only the Windows tick is lost, as on any reading.
    QTest::newRow("empty values are too short")
        << "SERVER=;User_Name=;Password=;DATABASE=" << QString() << filled
        << with(filled, [](MssqlPageInputs &p) { p.windowsAuthentication = false; }) << false;
    QTest::newRow("OSAuthent=No changes nothing by itself")
        << "OSAuthent=No" << QString() << filled
        << with(filled, [](MssqlPageInputs &p) { p.windowsAuthentication = false; }) << false;
    // "OSAuthent=" has 10 characters and "yes" has 3, so the first 13 match in spite of the "no"
    // behind them and of the small letters. "OSAuthent=Ye" in the next row has 12 and cannot
    // match.
    QTest::newRow("OSAuthent: first 13 characters decide")
        << "OSAuthent=yesno" << QString() << blank
        << page("", false, "1433", true, "", "", "") << false;
    QTest::newRow("OSAuthent=Ye is too short") << "OSAuthent=Ye" << QString() << blank
                                               << blank << false;
    QTest::newRow("fixed database wins and is marked")
        << "SERVER=srv;DATABASE=acc" << "fix" << blank
        << page("srv", false, "1433", false, "", "", "fix") << true;
    // With nothing to read, the fixed database is neither filled in nor marked: the page keeps
    // "odb" and databaseFixed is false. The Windows tick has been cleared by then all the same.
    QTest::newRow("empty list: stop before the fixed database")
        << "" << "fix" << filled
        << with(filled, [](MssqlPageInputs &p) { p.windowsAuthentication = false; }) << false;
    // The first server sets name, tick and port; the second has no comma and replaces only the
    // name. The result is "b" with the tick and port 1 left from "a,1".
    QTest::newRow("last server wins") << "SERVER=a,1;SERVER=b" << QString() << blank
                                            << page("b", true, "1", false, "", "", "") << false;
    // The quotes go when the text is split, leaving s}x{y. The server then loses its first "}" and
    // first "{", wherever they stand, which gives sxy.
    QTest::newRow("first } then first { removed from the server")
        << "SERVER=\"s}x{y\"" << QString() << blank
        << page("sxy", false, "1433", false, "", "", "") << false;
    // The name ends at the first comma, and "1,2" as a whole is the port text. That does not
    // convert, so "2000" stays while Custom Port is ticked.
    QTest::newRow("server: part before the first comma, rest converted")
        << "SERVER={a,1,2}" << QString() << filled
        << page("a", true, "2000", false, "ou", "op", "odb") << false;
    // $5AA is 5 * 256 + 10 * 16 + 10 = 1450, and the page gets the decimal text.
    QTest::newRow("server: hexadecimal port with $") << "SERVER={srv,$5AA}" << QString() << blank
                                                      << page("srv", true, "1450", false, "", "",
                                                              "")
                                                      << false;
    QTest::newRow("server: empty host with port") << "SERVER={,1450}" << QString() << blank
                                                  << page("", true, "1450", false, "", "", "")
                                                  << false;
    QTest::newRow("piece without = is the database") << "SERVER=s;acc" << QString() << blank
                                                     << page("s", false, "1433", false, "", "",
                                                             "acc")
                                                     << false;
    // U+017F is a long s, whose capital is S in Unicode. A comparison with Unicode case rules
    // would take it for SERVER and fill in "x"; the key must not match.
    QTest::newRow("key test is ASCII only (long s is no S)")
        << QStringLiteral("\u017FERVER=x") << QString() << blank << blank << false;
    // Only the first "User_Name=" is cut off. Replacing every occurrence would damage a value that
    // happens to contain the key.
    QTest::newRow("first occurrence removed, rest kept")
        << "User_Name=User_Name=x" << QString() << blank
        << page("", false, "1433", false, "User_Name=x", "", "") << false;
}

// Starts with an empty list, so ReadConnectionParams() has to fill it from the text. Besides the
// page it checks the side effects: the list equals what accept() makes of the text, and the memo
// text is that list with one line per entry.
void TestConnectionParams::readBack()
{
    QFETCH(QString, text);
    QFETCH(QString, fixedDatabase);
    QFETCH(MssqlPageInputs, current);
    QFETCH(MssqlPageInputs, expected);
    QFETCH(bool, databaseFixed);

    QStringList connectionParams;
    const ReadBackResult result =
        ReadConnectionParams(connectionParams, text, fixedDatabase, current);
    QVERIFY2(result.inputs == expected,
             qPrintable(describe(result.inputs) + "\nexpected " + describe(expected)));
    QCOMPARE(result.databaseFixed, databaseFixed);
    QCOMPARE(connectionParams, ConnectionString::accept(text));
    QCOMPARE(result.memoText, connectionParams.join(u'\n'));
}

// A list that already has entries wins over the text: "SERVER=other" is not read at all, and the
// list is neither added to nor changed.
void TestConnectionParams::readBackUsesGivenList()
{
    // The connection's own list is read as it stands: only the server loses braces.
    QStringList connectionParams{"SERVER={srv}", "User_Name={u}", "Password=p;q"};
    const ReadBackResult result =
        ReadConnectionParams(connectionParams, "SERVER=other", QString(), MssqlPageInputs());
    QCOMPARE(result.inputs.server, "srv");
    QCOMPARE(result.inputs.user, "{u}");
    QCOMPARE(result.inputs.password, "p;q");
    QCOMPARE(result.memoText, "SERVER={srv}\nUser_Name={u}\nPassword=p;q");
    QCOMPARE(connectionParams.size(), 3);
}

// The counterpart with an empty list: the caller's list is filled from the text, with the braces
// already removed, and the memo shows the same lines.
void TestConnectionParams::readBackFillsEmptyList()
{
    QStringList connectionParams;
    const ReadBackResult result = ReadConnectionParams(
        connectionParams, "DriverID=MSSQL;SERVER={srv,1450};Password={a;b}", QString(),
        MssqlPageInputs());
    QCOMPARE(connectionParams,
             QStringList({"DriverID=MSSQL", "SERVER=srv,1450", "Password=a;b"}));
    QCOMPARE(result.memoText, "DriverID=MSSQL\nSERVER=srv,1450\nPassword=a;b");
}

// Accepted is a whole int: leading blanks, at most one sign, then decimal digits or hexadecimal
// ones after "$" or "0x", and nothing behind them. Where "converts" is false the value column is
// only a filler.
void TestConnectionParams::portFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<int>("value");

    QTest::newRow("decimal") << "1450" << true << 1450;
    QTest::newRow("leading zeros") << "01450" << true << 1450;
    QTest::newRow("leading blanks") << "   1450" << true << 1450;
    QTest::newRow("plus sign") << "+1450" << true << 1450;
    QTest::newRow("minus sign") << "-5" << true << -5;
    QTest::newRow("blanks then sign") << "  -5" << true << -5;
    QTest::newRow("dollar hex") << "$5AA" << true << 1450;
    QTest::newRow("dollar hex lower case") << "$5aa" << true << 1450;
    QTest::newRow("0x hex") << "0x5AA" << true << 1450;
    QTest::newRow("0X hex") << "0X5aa" << true << 1450;
    QTest::newRow("sign then hex") << "-$10" << true << -16;
    QTest::newRow("blanks, sign, 0x") << " +0x10" << true << 16;
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so a minus sign before it
    // would not give an int constant.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("largest hex") << "$7FFFFFFF" << true << 2147483647;
    QTest::newRow("too large") << "2147483648" << false << 0;
    // As 32 bits this would be the smallest negative int. It must be refused rather than wrap
    // round, just as the decimal 2147483648 is.
    QTest::newRow("too large hex") << "$80000000" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "   " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("dollar only") << "$" << false << 0;
    QTest::newRow("0x only") << "0x" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("something after") << "1450x" << false << 0;
    QTest::newRow("blank after") << "1450 " << false << 0;
    QTest::newRow("blank after sign") << "- 5" << false << 0;
    QTest::newRow("two signs") << "+-5" << false << 0;
    QTest::newRow("hex digit in decimal") << "14A" << false << 0;
    QTest::newRow("x without 0") << "x10" << false << 0;
    QTest::newRow("tab is no blank") << "\t5" << false << 0;
    // These are Arabic-Indic digits. Unicode counts them as digits, but only 0 to 9 are accepted.
    QTest::newRow("non-ASCII digits") << QStringLiteral("\u0661\u0662") << false << 0;
    QTest::newRow("comma") << "1,2" << false << 0;
}

// The optional is read only when a number is expected, since it has no value to read otherwise.
void TestConnectionParams::portFromText()
{
    QFETCH(QString, text);
    QFETCH(bool, converts);
    QFETCH(int, value);
    const std::optional<int> port = PortFromText(text);
    QCOMPARE(port.has_value(), converts);
    if (converts)
        QCOMPARE(*port, value);
}

// Each awkward value is tried as user, as password, as database and as all three, and as server
// name where the read-back can return it.
void TestConnectionParams::roundTrip_data()
{
    QTest::addColumn<MssqlPageInputs>("inputs");

    QStringList awkward;
    // Each of these characters is tried alone and between two letters, as "a;b" for ";", because
    // quoting may depend on where the character stands.
    for (const QChar c : QStringLiteral("!()*,;=?@[]{}\"\\ '"))
        awkward << QString(c) << QStringLiteral("a") + c + QStringLiteral("b");
    awkward << "" << "p@ss" << "a;b" << "{p@ss}" << "{x}" << "\"x\"" << "a}b;c" << "a};b"
            << "}{" << "x;Database=master" << "\"a;b" << " lead" << "trail " << "   "
            << QStringLiteral("Grüße, 東京") << "==x" << "a=b;c=d" << "{a};{b}"
            << "User_Name=x" << "SERVER=x" << "OSAuthent=Yes" << QStringLiteral("a\u0000b")
            << "\tx\n";

    // Numbers the rows, so that their names stay distinct even where the printed values look
    // alike.
    int i = 0;
    for (const QString &value : awkward) {
        QTest::addRow("%d user: %s", i++, qPrintable(value))
            << page("srv", false, "1433", false, value, "pw", "acc");
        QTest::addRow("%d password: %s", i++, qPrintable(value))
            << page("srv", true, "1450", false, "sa", value, "acc");
        QTest::addRow("%d database: %s", i++, qPrintable(value))
            << page("srv", false, "1433", true, "", "", value);
        QTest::addRow("%d all three: %s", i++, qPrintable(value))
            << page("srv", true, "1", false, value, value, value);
        // The read-back cuts the server at its first "," and removes a "{" and a
        // "}" from it: such server names cannot come back.
        if (!value.contains(u',') && !value.contains(u'{') && !value.contains(u'}')) {
            QTest::addRow("%d server: %s", i++, qPrintable(value))
                << page(value, false, "1433", true, "", "", "acc");
            QTest::addRow("%d server with port: %s", i++, qPrintable(value))
                << page(value, true, "65535", false, "sa", "pw", "");
        }
    }
    QTest::addRow("named instance") << page("srv\\INST", false, "1433", false, "u", "p", "d");
    // A negative number converts like any other, so the port text "-1" comes back as it was.
    QTest::addRow("negative port") << page("srv", true, "-1", true, "", "", "");
    QTest::addRow("everything empty") << page("", false, "1433", false, "", "", "");
}

// Page inputs -> BuildConnectionParams -> produce -> accept -> ReadConnectionParams
// gives the same inputs, and the accepted list connects like the built one.
void TestConnectionParams::roundTrip()
{
    QFETCH(MssqlPageInputs, inputs);

    const QStringList built = BuildConnectionParams(inputs, "Allocation Checker");
    const QString text = ConnectionString::produce(built);
    QStringList connectionParams;   // the new dialog's connection has no list yet
    const ReadBackResult result =
        ReadConnectionParams(connectionParams, text, QString(), MssqlPageInputs());

    // What cannot come back is taken out of the expectation: an unticked port is not written to
    // the list, so the page read back shows the default port text.
    MssqlPageInputs expected = inputs;
    if (!inputs.customPort)
        expected.portText = MssqlPageInputs().portText;
    if (inputs.windowsAuthentication) {   // not in the list, so the boxes stay as they were
        expected.user.clear();
        expected.password.clear();
    }
    QVERIFY2(result.inputs == expected,
             qPrintable(text + "\n" + describe(result.inputs) + "\nexpected "
                        + describe(expected)));
    QVERIFY(!result.databaseFixed);

    // Through the ODBC translation, the accepted list and the built list are one.
    for (const auto &driver :
         {OdbcTranslation::Driver{"FreeTDS", OdbcTranslation::DriverKind::FreeTds},
          OdbcTranslation::Driver{"ODBC Driver 17 for SQL Server",
                                  OdbcTranslation::DriverKind::Microsoft}}) {
        // A list the translation refuses leaves its string empty. Comparing the two then also
        // demands that both lists are refused or neither is.
        QString fromBuilt;
        QString fromAccepted;
        try {
            fromBuilt = OdbcTranslation::toOdbcConnectionString(built, driver);
        } catch (const DatabaseError &) {
        }
        try {
            fromAccepted = OdbcTranslation::toOdbcConnectionString(connectionParams, driver);
        } catch (const DatabaseError &) {
        }
        QCOMPARE(fromAccepted, fromBuilt);
    }
}

// These tests show no window, so a QCoreApplication is enough and no display platform is needed.
QTEST_GUILESS_MAIN(TestConnectionParams)
#include "tst_connectionparams.moc"
