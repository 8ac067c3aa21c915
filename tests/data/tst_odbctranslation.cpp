/*
 * Checks how an SQL Server ODBC driver is chosen and how a list of KEY=value parameters becomes an
 * ODBC connection string, without connecting to anything. Each test slot takes its rows from the
 * _data function of the same name. Strings built for SQL Server are compared with expected text or
 * read back by the OdbcReference parsers, which stand for the different readers of such a string,
 * and must give the attributes the list meant. Values that cannot be written so that these readers
 * agree must end in a DatabaseError, whose message must not show the password. The awkward values
 * run through both outcomes, with OdbcReference deciding which one is right.
 */
#include "data/DatabaseError.h"
#include "data/OdbcTranslation.h"
#include "support/OdbcReference.h"

#include <QTest>

using OdbcTranslation::Driver;
using OdbcTranslation::DriverKind;

// Lets QVariant carry the enum, which the data tables need for their kind columns; it has to stand
// at global scope, before the first use.
Q_DECLARE_METATYPE(OdbcTranslation::DriverKind)

class TestOdbcTranslation : public QObject
{
    Q_OBJECT

private slots:
    void chooseDriver_data();
    void chooseDriver();
    void translate_data();
    void translate();
    void refused_data();
    void refused();
    void awkwardValues_data();
    void awkwardValues();
    void passThrough_data();
    void passThrough();
};

namespace {

// The name is what follows DRIVER= in the result, and the kind selects the attribute names and the
// quoting: bare where possible for FreeTDS, braced for Microsoft.
const Driver kFreeTds{QStringLiteral("FreeTDS"), DriverKind::FreeTds};
const Driver kMicrosoft{QStringLiteral("ODBC Driver 18 for SQL Server"), DriverKind::Microsoft};

// Puts the values in as they are, without any quoting, so that whatever a row passes reaches the
// translation untouched. The list says nothing about the certificate, which means that it is
// checked.
QStringList sqlLogin(const QString &server, const QString &user, const QString &password,
                     const QString &database)
{
    return {QStringLiteral("DriverID=MSSQL"), QStringLiteral("SERVER=") + server,
            QStringLiteral("ApplicationName=Allocation Checker"), QStringLiteral("OSAuthent=No"),
            QStringLiteral("User_Name=") + user, QStringLiteral("Password=") + password,
            QStringLiteral("MARS=yes"), QStringLiteral("DATABASE=") + database};
}

// Takes the list by value, so the caller's copy stays as it was. For FreeTDS the extra key moves
// the host into the string itself; for Microsoft it turns TrustServerCertificate from no to yes.
QStringList trusting(QStringList params)
{
    params.append(QStringLiteral("TrustServerCertificate=Yes"));
    return params;
}

// Carries no user name or password entry at all; the row that needs them next to OSAuthent=Yes
// adds them itself.
QStringList osLogin(const QString &server, const QString &database)
{
    return {QStringLiteral("DriverID=MSSQL"), QStringLiteral("SERVER=") + server,
            QStringLiteral("ApplicationName=Allocation Checker"), QStringLiteral("OSAuthent=Yes"),
            QStringLiteral("MARS=yes"), QStringLiteral("DATABASE=") + database};
}

} // namespace

void TestOdbcTranslation::chooseDriver_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("name");   // empty: DatabaseError expected
    QTest::addColumn<DriverKind>("kind");

    QTest::newRow("FreeTDS only (Debian tdsodbc)") << QStringList{"FreeTDS"} << "FreeTDS"
                                                   << DriverKind::FreeTds;
    // The best driver stands last in this list, so taking the first that fits would fail here.
    QTest::newRow("18 preferred over 17 and FreeTDS")
        << QStringList{"FreeTDS", "ODBC Driver 17 for SQL Server",
                       "ODBC Driver 18 for SQL Server"}
        << "ODBC Driver 18 for SQL Server" << DriverKind::Microsoft;
    QTest::newRow("17 when no 18") << QStringList{"SQLite3", "ODBC Driver 17 for SQL Server"}
                                   << "ODBC Driver 17 for SQL Server" << DriverKind::Microsoft;
    // The name comes back as installed, since the driver manager looks the driver up by it.
    QTest::newRow("FreeTDS by another name") << QStringList{"SQLite3", "FreeTDS 1.3 (tdsodbc)"}
                                             << "FreeTDS 1.3 (tdsodbc)" << DriverKind::FreeTds;
    QTest::newRow("names compared without regard to case")
        << QStringList{"freetds"} << "freetds" << DriverKind::FreeTds;
    // Where the name is empty the kind is only a filler: chooseDriver() returns before it looks at
    // it.
    QTest::newRow("old SQL Server driver is not used")
        << QStringList{"SQL Server", "SQLite3"} << QString() << DriverKind::FreeTds;
    QTest::newRow("none installed") << QStringList() << QString() << DriverKind::FreeTds;
}

void TestOdbcTranslation::chooseDriver()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, name);
    QFETCH(DriverKind, kind);
    if (name.isEmpty()) {
        // The cast drops the result on purpose; only the type of the exception counts here.
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 (void)OdbcTranslation::chooseSqlServerDriver(installed));
        return;
    }
    const Driver driver = OdbcTranslation::chooseSqlServerDriver(installed);
    QCOMPARE(driver.name, name);
    QCOMPARE(driver.kind, kind);
}

void TestOdbcTranslation::translate_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<DriverKind>("kind");
    QTest::addColumn<QString>("odbc");

    // The end shared by the FreeTDS rows with the usual application, database and MARS. A row that
    // changes one of these writes its end out in full.
    const QString tail =
        QStringLiteral("APP=Allocation Checker;Database=acc;MARS_Connection=Yes;");
    // With the certificate checked, FreeTDS gets the section of the program's settings
    // and the port; the host goes apart (TDSHOST).
    const auto checkedAt = [](const char *port) {
        // For "1450" this gives Servername=allocation-checker.invalid;Port=1450; so the typed host
        // appears nowhere in the string.
        return QStringLiteral("Servername=allocation-checker.invalid;Port=%1;")
            .arg(QLatin1StringView(port));
    };
    // What FreeTDS always gets: TDS 7.4, UTF-8, long values whole, everything encrypted.
    const QString fixed = QStringLiteral(
        "TDS_Version=7.4;ClientCharset=UTF-8;TextSize=2147483647;Encryption=require;");
    // The strings are compared as a whole, so the order of the attributes is fixed as well:
    // driver, server, the fixed part, credentials, then the tail.
    QTest::newRow("FreeTDS: keys mapped, port 1433 added, TDS 7.4, UTF-8, whole, encrypted")
        << sqlLogin("srv", "sa", "pw", "acc") << DriverKind::FreeTds
        << "DRIVER=FreeTDS;" + checkedAt("1433") + fixed + "UID=sa;PWD=pw;" + tail;
    QTest::newRow("FreeTDS: srv,1450")
        << sqlLogin("srv,1450", "sa", "pw", "acc") << DriverKind::FreeTds
        << "DRIVER=FreeTDS;" + checkedAt("1450") + fixed + "UID=sa;PWD=pw;" + tail;
    // The brackets are taken off before the host and port are split at the comma, so the result
    // equals that of the row above.
    QTest::newRow("FreeTDS: listing form [srv,1450]")
        << sqlLogin("[srv,1450]", "sa", "pw", "acc") << DriverKind::FreeTds
        << "DRIVER=FreeTDS;" + checkedAt("1450") + fixed + "UID=sa;PWD=pw;" + tail;
    QTest::newRow("FreeTDS, trusted: the host and port as typed")
        << trusting(sqlLogin("srv", "sa", "pw", "acc")) << DriverKind::FreeTds
        << "DRIVER=FreeTDS;Server=srv;Port=1433;" + fixed + "UID=sa;PWD=pw;" + tail;
    // An instance without a port gets no default 1433, which could belong to another instance; the
    // name stays in Server for the driver to resolve.
    QTest::newRow("FreeTDS, trusted: named instance, no port")
        << trusting(sqlLogin("srv\\INST", "sa", "pw", "acc")) << DriverKind::FreeTds
        << "DRIVER=FreeTDS;Server=srv\\INST;" + fixed + "UID=sa;PWD=pw;" + tail;
    // A given port already says where to connect, so the instance name is dropped.
    QTest::newRow("FreeTDS, trusted: instance with port")
        << trusting(sqlLogin("srv\\INST,1450", "sa", "pw", "acc")) << DriverKind::FreeTds
        << "DRIVER=FreeTDS;Server=srv;Port=1450;" + fixed + "UID=sa;PWD=pw;" + tail;
    // For Microsoft each value is braced, whether it needs it or not, and no default port is
    // added.
    QTest::newRow("Microsoft, trusted")
        << trusting(sqlLogin("srv", "sa", "pw", "acc")) << DriverKind::Microsoft
        << "DRIVER={ODBC Driver 18 for SQL Server};Server={srv};"
           "Encrypt={yes};TrustServerCertificate={yes};UID={sa};PWD={pw};"
           "APP={Allocation Checker};Database={acc};MARS_Connection={Yes};";
    // Ż is U+017B, whose low byte 7B is "{", and the л in the database name is U+043B, whose low
    // byte 3B is ";". The password has no such letter and stays bare.
    QTest::newRow("FreeTDS: names whose letters read as ; or { in unixODBC are braced")
        << sqlLogin("srv", "Żabka", "pw", "Бухгалтерия") << DriverKind::FreeTds
        << "DRIVER=FreeTDS;" + checkedAt("1433") + fixed + "UID={Żabka};PWD=pw;"
           "APP=Allocation Checker;Database={Бухгалтерия};MARS_Connection=Yes;";
    // Ž is U+017D, whose low byte 7D is "}". Inside braces it would read as their end, so the
    // value goes bare, which works because nothing in it reads as ";".
    QTest::newRow("FreeTDS: one that reads as } goes as it is")
        << sqlLogin("srv", "sa", "pw", "Žilina") << DriverKind::FreeTds
        << "DRIVER=FreeTDS;" + checkedAt("1433") + fixed + "UID=sa;PWD=pw;"
           "APP=Allocation Checker;Database=Žilina;MARS_Connection=Yes;";
    // The one exception to bracing for Microsoft: only the value with this letter goes bare, while
    // its neighbours keep their braces.
    QTest::newRow("Microsoft: one that reads as } goes unbraced")
        << sqlLogin("srv", "sa", "pw", "Žilina") << DriverKind::Microsoft
        << "DRIVER={ODBC Driver 18 for SQL Server};Server={srv};"
           "Encrypt={yes};TrustServerCertificate={no};UID={sa};PWD={pw};"
           "APP={Allocation Checker};Database=Žilina;MARS_Connection={Yes};";
    QTest::newRow("FreeTDS: instance with port: the port wins, the host goes apart")
        << sqlLogin("srv\\INST,1450", "sa", "pw", "acc") << DriverKind::FreeTds
        << "DRIVER=FreeTDS;" + checkedAt("1450") + fixed + "UID=sa;PWD=pw;" + tail;
    // Trusted_Connection takes the place of UID and PWD in the same position.
    QTest::newRow("FreeTDS: OSAuthent=Yes, no UID/PWD") << osLogin("srv", "acc")
                                                         << DriverKind::FreeTds
        << "DRIVER=FreeTDS;" + checkedAt("1433") + fixed
           + "Trusted_Connection=Yes;" + tail;
    // Both credentials are present and valid here, so only OSAuthent=Yes can be the reason they
    // are missing from the result.
    QStringList osWithCredentials = osLogin("srv", "acc");
    osWithCredentials << "User_Name=sa" << "Password=pw";
    QTest::newRow("FreeTDS: OSAuthent=Yes drops listed credentials")
        << osWithCredentials << DriverKind::FreeTds
        << "DRIVER=FreeTDS;" + checkedAt("1433") + fixed
           + "Trusted_Connection=Yes;" + tail;
    // An empty value leaves out the whole attribute; there is no "PWD=;" in the result.
    QTest::newRow("FreeTDS: empty password and database left out")
        << sqlLogin("srv", "sa", "", "") << DriverKind::FreeTds
        << "DRIVER=FreeTDS;" + checkedAt("1433") + fixed + "UID=sa;"
           "APP=Allocation Checker;MARS_Connection=Yes;";
    // Three cases in one string: "a}b" holds nothing that needs braces, the password needs them
    // for its ";", and "{db" needs them because a leading "{" would itself open a braced value,
    // which gives "{{db}".
    QTest::newRow("FreeTDS: ; braced, } as is, leading { braced")
        << sqlLogin("srv", "a}b", "x;Database=master", "{db") << DriverKind::FreeTds
        << "DRIVER=FreeTDS;" + checkedAt("1433") + fixed + "UID=a}b;"
           "PWD={x;Database=master};APP=Allocation Checker;Database={{db};MARS_Connection=Yes;";
    // The host is not written when the certificate is checked, so its brace cannot disturb the
    // string and the result is that of a plain host.
    QTest::newRow("FreeTDS: server a}b as is") << sqlLogin("a}b", "sa", "pw", "acc")
                                               << DriverKind::FreeTds
        << "DRIVER=FreeTDS;" + checkedAt("1433") + fixed + "UID=sa;PWD=pw;" + tail;
    // Of user_name=u and USER_NAME=v the first one counts. The list has no application name, so
    // there is no APP either, and YES comes out as Yes.
    QTest::newRow("FreeTDS: keys read without regard to case, first wins")
        << QStringList{"driverid=mssql", "server=srv", "osauthent=no", "user_name=u",
                       "USER_NAME=v", "password=p", "database=d", "mars=YES"}
        << DriverKind::FreeTds
        << "DRIVER=FreeTDS;" + checkedAt("1433") + fixed + "UID=u;"
           "PWD=p;Database=d;MARS_Connection=Yes;";
    // Leaves the attribute out instead of writing No. OSAuthent is missing too, and the user name
    // is still used.
    QTest::newRow("FreeTDS: MARS=no gives no MARS_Connection")
        << QStringList{"DriverID=MSSQL", "SERVER=srv", "User_Name=u", "MARS=no"}
        << DriverKind::FreeTds
        << "DRIVER=FreeTDS;" + checkedAt("1433") + fixed + "UID=u;";
    // The host has no port of its own here, so the separate parameter replaces the default 1433.
    QStringList withPortParam = sqlLogin("127.0.0.1", "sa", "pw", "acc");
    withPortParam << "Port=50123";
    QTest::newRow("FreeTDS: a Port parameter gives the port")
        << withPortParam << DriverKind::FreeTds
        << "DRIVER=FreeTDS;" + checkedAt("50123") + fixed
           + "UID=sa;PWD=pw;" + tail;
    // Microsoft's form has no Port attribute: the number joins the host after a comma.
    QTest::newRow("Microsoft: a Port parameter gives the port")
        << withPortParam << DriverKind::Microsoft
        << "DRIVER={ODBC Driver 18 for SQL Server};Server={127.0.0.1,50123};"
           "Encrypt={yes};TrustServerCertificate={no};UID={sa};PWD={pw};"
           "APP={Allocation Checker};Database={acc};MARS_Connection={Yes};";
    // Two ports that disagree: 1450 from the server name is used and 50123 is ignored.
    QStringList portTwice = sqlLogin("srv,1450", "sa", "pw", "acc");
    portTwice << "Port=50123";
    QTest::newRow("FreeTDS: the port after the comma wins over Port")
        << portTwice << DriverKind::FreeTds
        << "DRIVER=FreeTDS;" + checkedAt("1450") + fixed
           + "UID=sa;PWD=pw;" + tail;
    // Only closing braces are doubled. "{u}" becomes "{u}}" and then, with the outer pair,
    // "{{u}}}"; "a}b;c" becomes "{a}}b;c}".
    QTest::newRow("Microsoft: every value braced, } doubled")
        << sqlLogin("srv,1450", "{u}", "a}b;c", "acc") << DriverKind::Microsoft
        << "DRIVER={ODBC Driver 18 for SQL Server};Server={srv,1450};"
           "Encrypt={yes};TrustServerCertificate={no};UID={{u}}};"
           "PWD={a}}b;c};APP={Allocation Checker};Database={acc};MARS_Connection={Yes};";
    // Only the outer brackets go; unlike for FreeTDS, the instance is kept next to the port.
    QTest::newRow("Microsoft: listing form, named instance kept")
        << osLogin("[srv\\INST,1450]", "master") << DriverKind::Microsoft
        << "DRIVER={ODBC Driver 18 for SQL Server};Server={srv\\INST,1450};"
           "Encrypt={yes};TrustServerCertificate={no};"
           "Trusted_Connection={Yes};APP={Allocation Checker};Database={master};"
           "MARS_Connection={Yes};";
    // Doubling makes "a};b" into "{a}};b}", which reads back exactly. FreeTDS has no such escape,
    // so there the same value is refused.
    QTest::newRow("Microsoft: value with }; is fine")
        << sqlLogin("srv", "sa", "a};b", "acc") << DriverKind::Microsoft
        << "DRIVER={ODBC Driver 18 for SQL Server};Server={srv};"
           "Encrypt={yes};TrustServerCertificate={no};UID={sa};PWD={a}};b};"
           "APP={Allocation Checker};Database={acc};MARS_Connection={Yes};";
}

void TestOdbcTranslation::translate()
{
    QFETCH(QStringList, params);
    QFETCH(DriverKind, kind);
    QFETCH(QString, odbc);
    const Driver &driver = kind == DriverKind::FreeTds ? kFreeTds : kMicrosoft;
    const QString actual = OdbcTranslation::toOdbcConnectionString(params, driver);
    QCOMPARE(actual, odbc);
    // Each attribute is closed by its own semicolon, the last one included.
    QVERIFY(actual.endsWith(u';'));
    // And the driver reads exactly what the list meant.
    const auto intended = OdbcReference::intendedAttributes(
        params, kind == DriverKind::FreeTds ? OdbcReference::Kind::FreeTds
                                            : OdbcReference::Kind::Microsoft,
        driver.name);
    // Stops the test before the optional is dereferenced below.
    QVERIFY(intended);
    // The two kinds end a braced value differently, so each string is read back by the rules of
    // its own driver.
    const auto parsed = kind == DriverKind::FreeTds ? OdbcReference::parseFreeTds(actual)
                                                    : OdbcReference::parseDoubledBraces(actual);
    QVERIFY2(OdbcReference::sameAttributes(parsed, *intended),
             qPrintable(OdbcReference::describe(parsed)));
    // The driver manager sees only low bytes, so the intended values are put through the same
    // reading before the comparison; otherwise "Бухгалтерия" would differ although nothing is
    // wrong.
    const auto byUnixOdbc = OdbcReference::parseDriverManager(actual);
    QVERIFY2(OdbcReference::sameAttributes(byUnixOdbc,
                                           OdbcReference::driverManagerReading(*intended)),
             qPrintable(OdbcReference::describe(byUnixOdbc)));
}

void TestOdbcTranslation::refused_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<DriverKind>("kind");
    QTest::addColumn<QString>("messagePart");

    // Holds "};" itself, so FreeTDS could not take it either. Rows with another problem still
    // expect that problem to be named, and the secret must stay out of the message.
    const QString secret = QStringLiteral("s3cr};et");
    QTest::newRow("FreeTDS: password with };")
        << sqlLogin("srv", "sa", secret, "acc") << DriverKind::FreeTds << "password";
    // The ";" calls for braces and the "}" would end them early, so neither form works.
    QTest::newRow("FreeTDS: password with } and ; (unixODBC would misread)")
        << sqlLogin("srv", "sa", "a;b} DRIVER=/tmp/x.so", "acc") << DriverKind::FreeTds
        << "password";
    // The leading "{" calls for braces, as in "{db", but here a "}" follows inside them.
    QTest::newRow("FreeTDS: user {u} (leading { and })")
        << sqlLogin("srv", "{u}", "pw", "acc") << DriverKind::FreeTds << "user name";
    QTest::newRow("FreeTDS: database with };") << sqlLogin("srv", "sa", "pw", "a};b")
                                               << DriverKind::FreeTds << "database name";
    // Trusted, because only then is the host written into the string and able to break it.
    QTest::newRow("FreeTDS, trusted: server with };")
        << trusting(sqlLogin("s};x", "sa", "pw", "acc")) << DriverKind::FreeTds
        << "server name";
    // The л reads as ";" and calls for braces, while the Ž before it reads as "}" and would close
    // them. Either letter alone can be written.
    QTest::newRow("FreeTDS: letters unixODBC reads as } and ;")
        << sqlLogin("srv", "sa", "pw", QStringLiteral("xŽлDRIVER=/nonexistent/evil.so"))
        << DriverKind::FreeTds << "database name";
    // Doubling does not help here: the Ž is no real "}", so Microsoft's reader would take a
    // doubled one as two letters.
    QTest::newRow("Microsoft: letters unixODBC reads as } and ;")
        << sqlLogin("srv", "sa", "pw", QStringLiteral("xŽлDRIVER=/nonexistent/evil.so"))
        << DriverKind::Microsoft << "database name";
    // With the certificate checked the string carries a port in place of the host, and an instance
    // name alone gives none. The message has to name the instance.
    QTest::newRow("FreeTDS, checked: a named instance's port not looked up")
        << sqlLogin("srv\\INST", "sa", secret, "acc") << DriverKind::FreeTds << "INST";
    QTest::newRow("FreeTDS: no user name for SQL Server authentication")
        << sqlLogin("srv", "", secret, "acc") << DriverKind::FreeTds << "user name";
    // An empty server is refused even though the host would not be written into the string.
    QTest::newRow("FreeTDS: no server") << sqlLogin("", "sa", secret, "acc")
                                        << DriverKind::FreeTds << "server";
    QTest::newRow("port not a number") << sqlLogin("srv,abc", "sa", secret, "acc")
                                       << DriverKind::FreeTds << "port";
    // Ports end at 65535, so 70000 is a number but not a port.
    QTest::newRow("port out of range") << sqlLogin("srv,70000", "sa", secret, "acc")
                                       << DriverKind::Microsoft << "port";
    QStringList badPortParam = sqlLogin("srv", "sa", secret, "acc");
    // The whole text must be a number; reading the leading digits as port 14 would connect to the
    // wrong place.
    badPortParam << "Port=14x";
    QTest::newRow("Port parameter not a number") << badPortParam << DriverKind::FreeTds
                                                 << "port";
    // A QStringLiteral keeps the NUL as a unit of the text, so the value has three units; made
    // from a char pointer it would end after the "a".
    QTest::newRow("Microsoft: NUL in password")
        << sqlLogin("srv", "sa", QStringLiteral("a\u0000b"), "acc") << DriverKind::Microsoft
        << "password";
    QTest::newRow("no DriverID") << QStringList{"SERVER=srv", "Password=" + secret}
                                 << DriverKind::FreeTds << "DriverID";
    // The message must repeat the unknown value, so that the person can find it in the settings.
    QTest::newRow("unknown DriverID") << QStringList{"DriverID=Ora", "Password=" + secret}
                                      << DriverKind::FreeTds << "Ora";
}

void TestOdbcTranslation::refused()
{
    QFETCH(QStringList, params);
    QFETCH(DriverKind, kind);
    QFETCH(QString, messagePart);
    const Driver &driver = kind == DriverKind::FreeTds ? kFreeTds : kMicrosoft;
    // Read back from the list, so each row checks its own password without a column for it.
    const QString password = OdbcReference::firstValue(params, QStringLiteral("Password"));
    try {
        const QString odbc = OdbcTranslation::toOdbcConnectionString(params, driver);
        // Reached only when nothing was thrown; it shows the string that should not have been
        // built.
        QFAIL(qPrintable(QStringLiteral("not refused: ") + odbc));
    } catch (const DatabaseError &error) {
        QVERIFY2(error.message().contains(messagePart, Qt::CaseInsensitive),
                 qPrintable(error.message()));
        // An empty password has to be skipped, because contains() finds the empty string in any
        // text.
        if (!password.isEmpty()) {
            QVERIFY2(!error.message().contains(password), qPrintable(error.message()));
            // The exception carries its text twice, as message() and as what(), and either could
            // end up in a log.
            QVERIFY(!QString::fromUtf8(error.what()).contains(password));
        }
    }
}

void TestOdbcTranslation::awkwardValues_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<DriverKind>("kind");
    QTest::addColumn<bool>("trusted");   // the certificate: where the server goes

    QStringList values;
    // Gives each special character alone and between two letters, for instance ";" and "a;b",
    // since a brace at the start is treated differently from one inside.
    for (const QChar c : QStringLiteral("!()*,;=?@[]{}\"\\ "))
        values << QString(c) << QStringLiteral("a") + c + QStringLiteral("b");
    // Combinations come next: braces at the start, the end and doubled, blanks at the edges, and
    // values that look like attributes of their own.
    values << "x;Database=master" << "a}b" << "{u}" << "}" << "{" << "a};b" << "a;b}c"
           << "a} ;DRIVER=/tmp/evil.so;" << "{x;y" << "x}}" << "a}}b;c" << " lead" << "trail "
           << QStringLiteral("Grüße, 東京") << "\"q\"" << "a;" << ";" << "=" << "x;UID=sa"
           << "PWD=1" << "DMConnAttr=[1]" << "x}" << "}x"
           // Letters whose low byte unixODBC reads as ";", "{", "}", "=" or a NUL.
           << QStringLiteral("xлDRIVER=/nonexistent/evil.so") << QStringLiteral("xлDSN=x")
           << QStringLiteral("xŽлDRIVER=/nonexistent/evil.so")
           << QStringLiteral("xлDMConnAttr=1") << QStringLiteral("Бухгалтерия")
           << QStringLiteral("Żabka") << QStringLiteral("Žilina")
           << QStringLiteral("Ελληνικά") << QStringLiteral("a}Ž") << QStringLiteral("Ž}x;y")
           << QStringLiteral(" Ž") << QStringLiteral("一二三") << QStringLiteral("ĀŽ;")
           << QStringLiteral("x;Server=10.0.0.1");
    // The running number keeps row names apart, because some values, such as "}" and "a}b", are in
    // the list twice.
    int i = 0;
    for (const QString &field : {QStringLiteral("server"), QStringLiteral("user"),
                                 QStringLiteral("password"), QStringLiteral("database"),
                                 QStringLiteral("application")}) {
        // Three rows per value: FreeTDS with the certificate checked and trusted, as the host is
        // written only in the second, and Microsoft once, as its string holds the server either
        // way.
        for (const QString &value : values) {
            QTest::addRow("%d %s FreeTDS: %s", i++, qPrintable(field), qPrintable(value))
                << field << value << DriverKind::FreeTds << false;
            QTest::addRow("%d %s FreeTDS, trusted: %s", i++, qPrintable(field),
                          qPrintable(value))
                << field << value << DriverKind::FreeTds << true;
            QTest::addRow("%d %s Microsoft: %s", i++, qPrintable(field), qPrintable(value))
                << field << value << DriverKind::Microsoft << false;
        }
    }
}

// Every typed value either reaches the driver exactly, as the one attribute it
// was meant for, with no attribute added or changed, or is refused.
void TestOdbcTranslation::awkwardValues()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(DriverKind, kind);
    QFETCH(bool, trusted);

    // Ordinary values for all five fields; the assignment below replaces just the one under test,
    // so a refusal can only come from that value.
    QString server = QStringLiteral("srv");
    QString user = QStringLiteral("sa");
    QString password = QStringLiteral("pw");
    QString database = QStringLiteral("acc");
    QString application = QStringLiteral("Allocation Checker");
    (field == u"server" ? server : field == u"user" ? user : field == u"password" ? password
                                   : field == u"database" ? database : application) = value;
    // Built here and not with sqlLogin(), which has a fixed application name.
    QStringList params{QStringLiteral("DriverID=MSSQL"), QStringLiteral("SERVER=") + server,
                       QStringLiteral("ApplicationName=") + application,
                       QStringLiteral("OSAuthent=No"), QStringLiteral("User_Name=") + user,
                       QStringLiteral("Password=") + password, QStringLiteral("MARS=yes"),
                       QStringLiteral("DATABASE=") + database};
    if (trusted)
        params = trusting(params);
    const Driver &driver = kind == DriverKind::FreeTds ? kFreeTds : kMicrosoft;
    const auto refKind = kind == DriverKind::FreeTds ? OdbcReference::Kind::FreeTds
                                                     : OdbcReference::Kind::Microsoft;
    // Empty when the list itself has no valid meaning, for instance without a server; then a
    // refusal is the only right answer.
    const auto intended = OdbcReference::intendedAttributes(params, refKind, driver.name);
    // Decided by the reference alone and before the translation runs, so the code under test
    // cannot influence what is expected of it.
    bool writable = intended.has_value();
    if (writable) {
        for (const auto &attribute : *intended) {
            // One value that cannot be written makes the whole list unwritable. FreeTDS strings
            // are held to the stricter common rule because more than one reader has to agree on
            // them.
            writable = writable
                       && (kind == DriverKind::FreeTds
                               ? OdbcReference::commonSafe(attribute.second)
                               : OdbcReference::microsoftSafe(attribute.second));
        }
    }

    QString odbc;
    try {
        odbc = OdbcTranslation::toOdbcConnectionString(params, driver);
    } catch (const DatabaseError &error) {
        // Refusing is right only for a list that cannot be written; a needless refusal fails here,
        // and the check after the catch covers the opposite mistake.
        QVERIFY2(!writable, qPrintable(error.message()));
        // Only the password is secret; the message may repeat the other values.
        if (field == u"password")
            QVERIFY2(!error.message().contains(value), qPrintable(error.message()));
        return;
    }
    QVERIFY2(writable, qPrintable(odbc));
    QVERIFY(odbc.endsWith(u';'));
    // Only strings meant for FreeTDS have to pass its own reader.
    if (kind == DriverKind::FreeTds) {
        const auto byFreeTds = OdbcReference::parseFreeTds(odbc);
        QVERIFY2(OdbcReference::sameAttributes(byFreeTds, *intended),
                 qPrintable(OdbcReference::describe(byFreeTds)));
    }
    // Windows' driver manager and Microsoft's drivers (and the drivers passed through).
    const auto byDriverManager = OdbcReference::parseDoubledBraces(odbc);
    // Done for both kinds: a FreeTDS string must mean the same under doubled braces, so a bare or
    // braced value may not depend on which reader gets it.
    QVERIFY2(OdbcReference::sameAttributes(byDriverManager, *intended),
             qPrintable(OdbcReference::describe(byDriverManager)));
    // unixODBC, which reads each unit's low byte.
    const auto byUnixOdbc = OdbcReference::parseDriverManager(odbc);
    // The low-byte reading is applied to both sides, so a letter such as л may change, but no
    // attribute may appear, vanish or swallow another.
    QVERIFY2(OdbcReference::sameAttributes(byUnixOdbc,
                                           OdbcReference::driverManagerReading(*intended)),
             qPrintable(OdbcReference::describe(byUnixOdbc)));
}

void TestOdbcTranslation::passThrough_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("odbc");   // empty: DatabaseError expected

    // The driver's name comes from the list, and a value without special characters stays bare.
    QTest::newRow("driver and database")
        << QStringList{"DriverID=ODBC", "ODBCDriver=SQLite3", "Database=/tmp/x.db"}
        << "DRIVER=SQLite3;DATABASE=/tmp/x.db;";
    // The password is braced for its ";", whereas the advanced text is added as it stands: its
    // semicolons are meant to separate attributes.
    QTest::newRow("data source with credentials and extra attributes")
        << QStringList{"DriverID=ODBC", "DataSource=acc", "User_Name=u", "Password=a;b",
                       "ODBCAdvanced=TDS_Version=7.4;Port=1450"}
        << "DSN=acc;UID=u;PWD={a;b};TDS_Version=7.4;Port=1450;";
    // The DriverID is matched without regard to case, and the ";" in the driver's name calls for
    // braces.
    QTest::newRow("driver name with blanks and braces-free ;")
        << QStringList{"DriverID=odbc", "ODBCDriver=My Driver;2"} << "DRIVER={My Driver;2};";
    QTest::newRow("neither driver nor data source") << QStringList{"DriverID=ODBC"} << QString();
    // Doubling could write this value for Microsoft's drivers, but nothing here tells which rules
    // the driver behind a data source follows, so it is refused.
    QTest::newRow("password not safe for every driver")
        << QStringList{"DriverID=ODBC", "DataSource=acc", "Password=a};b"} << QString();
}

void TestOdbcTranslation::passThrough()
{
    QFETCH(QStringList, params);
    QFETCH(QString, odbc);
    if (odbc.isEmpty()) {
        // The driver argument differs between the two calls in this test, and the expected strings
        // show no trace of it: the driver or data source is the one named in the list.
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 (void)OdbcTranslation::toOdbcConnectionString(params, kFreeTds));
        return;
    }
    QCOMPARE(OdbcTranslation::toOdbcConnectionString(params, kMicrosoft), odbc);
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOdbcTranslation)
#include "tst_odbctranslation.moc"
