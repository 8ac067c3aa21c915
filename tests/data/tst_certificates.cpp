// The server's certificate, checked by default through the real stack (our ODBC layer
// -> unixODBC -> FreeTDS -> TLS inside TDS) against the TDS test server: trusted when
// an authority this program trusts vouches for it and it names the server as typed;
// otherwise refused in words, with no login sent, unless the list trusts it.
#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/FreeTdsSettings.h"
#include "support/TestTrust.h"
#include "tdsserver/TdsServer.h"
#include "tdsserver/TestAuthority.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <functional>

Q_DECLARE_METATYPE(tds::ServerCertificate)

namespace {

const QString password = QStringLiteral("pw");

QStringList paramsFor(quint16 port)
{
    return {"DriverID=MSSQL",
            QStringLiteral("SERVER=127.0.0.1,%1").arg(port),
            "ApplicationName=Allocation Checker",
            "OSAuthent=No",
            "User_Name=tester",
            "Password=" + password,
            "MARS=yes",
            "DATABASE=acc"};
}

QStringList trusting(QStringList params)
{
    params.append(QStringLiteral("TrustServerCertificate=Yes"));
    return params;
}

DatabaseError errorOf(const std::function<void()> &what)
{
    try {
        what();
    } catch (const DatabaseError &error) {
        return error;
    }
    return DatabaseError(QStringLiteral("<no exception>"));
}

} // namespace

class TestCertificates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void trustedConnects();
    void refused_data();
    void refused();
    void programSettingsTrustTheMachineStore();
    void settingsMissing();

private:
    // Once every connection the server saw has ended (its record is then complete).
    void waitForConnectionsToEnd(int count);

    tds::TdsServer m_server;
};

void TestCertificates::initTestCase()
{
    // Whoever started the program may have set these; the connection string says both.
    qputenv("TDSPORT", "1");
    qputenv("TDSVER", "5.0");
    m_server.start();
    m_server.addLogin("tester", password);
    m_server.addDatabase("acc");
}

void TestCertificates::init()
{
    m_server.setCertificate(
        TestSupport::testAuthority().issue(tds::TestAuthority::loopbackNames()));
    m_server.clearLog();
}

void TestCertificates::waitForConnectionsToEnd(int count)
{
    QTRY_VERIFY(m_server.connections().size() == count
                && std::all_of(m_server.connections().cbegin(), m_server.connections().cend(),
                               [](const tds::ConnectionRecord &r) { return r.ended; }));
}

void TestCertificates::trustedConnects()
{
    Connection connection;
    connection.setParams(paramsFor(m_server.port()));
    try {
        connection.connect();
    } catch (const DatabaseError &error) {
        QFAIL(qPrintable(error.message()));
    }
    QVERIFY(connection.connected());
    QCOMPARE(m_server.logins().size(), 1);
    QVERIFY(m_server.logins()[0].succeeded);
    // The host went to FreeTDS for the connect only; the inherited settings are gone.
    QVERIFY(!qEnvironmentVariableIsSet("TDSHOST"));
    QVERIFY(!qEnvironmentVariableIsSet("TDSPORT"));
    QVERIFY(!qEnvironmentVariableIsSet("TDSVER"));
}

void TestCertificates::refused_data()
{
    QTest::addColumn<tds::ServerCertificate>("certificate");
    QTest::addColumn<QString>("reason");   // a pattern

    const QStringList loopback = tds::TestAuthority::loopbackNames();
    const QString date = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d UTC");
    QTest::newRow("self-signed")
        << tds::TestAuthority::selfSigned(loopback)
        << "it is self-signed \\(\"CN=127\\.0\\.0\\.1\"\\): the server vouches for itself, "
           "and no authority this machine trusts vouches for it";
    const tds::TestAuthority stranger(QStringLiteral("Unknown Authority"));
    QTest::newRow("issued by an authority not trusted")
        << stranger.issue(loopback)
        << "it was issued by \"CN=Unknown Authority\", an authority this machine does not "
           "trust";
    QTest::newRow("trusted, but for another name")
        << TestSupport::testAuthority().issue({QStringLiteral("db.example.com"),
                                               QStringLiteral("10.0.0.5")})
        << "it was issued for \"db\\.example\\.com\", \"10\\.0\\.0\\.5\", not for "
           "\"127\\.0\\.0\\.1\"";
    QTest::newRow("expired yesterday")
        << TestSupport::testAuthority().issue(loopback, {-30 * 24 * 3600, -24 * 3600})
        << "it expired on " + date;
    QTest::newRow("not valid before tomorrow")
        << TestSupport::testAuthority().issue(loopback, {24 * 3600, 30 * 24 * 3600})
        << "it is valid only from " + date;
    QTest::newRow("self-signed and expired: both said")
        << tds::TestAuthority::selfSigned(loopback, {-30 * 24 * 3600, -3600})
        << "it is self-signed .*; it expired on " + date;
}

// No login reaches a server whose certificate failed: the driver stops in the
// handshake, and the question that follows sends none either. The same server is then
// reached with the certificate trusted.
void TestCertificates::refused()
{
    QFETCH(tds::ServerCertificate, certificate);
    QFETCH(QString, reason);
    m_server.setCertificate(certificate);

    Connection connection;
    connection.setParams(paramsFor(m_server.port()));
    const DatabaseError error = errorOf([&] { connection.connect(); });
    const QString start = QStringLiteral("Unable to connect: the server's certificate is not "
                                         "trusted (127.0.0.1, port %1): ")
                              .arg(m_server.port());
    QVERIFY2(error.message().startsWith(start), qPrintable(error.message()));
    const QRegularExpression said(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(start) + reason
        + QStringLiteral("\\. So the server has not proved that it is the one you named, and no "
                         "login was sent\\. "
                         "If you know this server .*tick \"Trust server certificate\" and "
                         "connect again.*")));
    QVERIFY2(said.match(error.message()).hasMatch(), qPrintable(error.message()));
    QVERIFY(!connection.connected());
    waitForConnectionsToEnd(2);   // the driver's, then the question's
    QVERIFY(m_server.logins().isEmpty());
    for (const tds::ConnectionRecord &record : m_server.connections())
        QVERIFY(!record.loginEncrypted);

    connection.setParams(trusting(paramsFor(m_server.port())));
    try {
        connection.connect();
    } catch (const DatabaseError &e) {
        QFAIL(qPrintable(e.message()));
    }
    QCOMPARE(m_server.logins().size(), 1);
    QVERIFY(m_server.logins()[0].succeeded);
}

// The settings the program ships name the machine's store, which knows nothing of the
// test authority: its certificate is refused there.
void TestCertificates::programSettingsTrustTheMachineStore()
{
    FreeTdsSettings::setFile(QStringLiteral(SHIPPED_SETTINGS));
    const auto restore = qScopeGuard(
        [] { FreeTdsSettings::setFile(TestSupport::trustedSettingsFile()); });
    QCOMPARE(FreeTdsSettings::authorities(FreeTdsSettings::file()), QStringLiteral("system"));
    Connection connection;
    connection.setParams(paramsFor(m_server.port()));
    const QString message = errorOf([&] { connection.connect(); }).message();
    QVERIFY2(message.contains(QStringLiteral("it was issued by \"CN=Allocation Checker Test "
                                             "Authority\", an authority this machine does not "
                                             "trust")),
             qPrintable(message));
    waitForConnectionsToEnd(2);
    QVERIFY(m_server.logins().isEmpty());
}

void TestCertificates::settingsMissing()
{
    FreeTdsSettings::setFile(QStringLiteral("/nonexistent/freetds.conf"));
    const auto restore = qScopeGuard(
        [] { FreeTdsSettings::setFile(TestSupport::trustedSettingsFile()); });
    Connection connection;
    connection.setParams(paramsFor(m_server.port()));
    const QString message = errorOf([&] { connection.connect(); }).message();
    QVERIFY2(message.startsWith(QStringLiteral("The program's settings for FreeTDS "
                                               "(/nonexistent/freetds.conf) cannot be read")),
             qPrintable(message));
    QVERIFY(m_server.connections().isEmpty());   // not even dialled
}

QTEST_GUILESS_MAIN(TestCertificates)
#include "tst_certificates.moc"
