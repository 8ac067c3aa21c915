// Named instances as FreeTDS finds them: "HOST\INSTANCE" is looked up with an
// SSRP request to UDP 1434 of the host, a fixed port. The test therefore runs in
// a private network namespace of its own (only a loopback interface, nothing
// can leave it), entered before any thread starts; without the right to create
// one (root), it skips.
#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "DBConnect/ConnectionParams.h"
#include "FDUtils/DatabaseNames.h"
#include "FDUtils/ServerDiscovery.h"
#include "tdsserver/ssrp/SsrpResponder.h"
#include "tdsserver/TdsServer.h"

#include <QCoreApplication>
#include <QTest>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Empty when the process now runs in a fresh network namespace with "lo" up;
// otherwise why not.
QString enterPrivateNetwork()
{
    if (::unshare(CLONE_NEWNET) != 0)
        return QStringLiteral("unshare(CLONE_NEWNET): %1").arg(std::strerror(errno));
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0
                    && (request.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &request) == 0);
    const QString error = up ? QString()
                             : QStringLiteral("bringing up lo: %1").arg(std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
    return error;
}

const QString user = QStringLiteral("checker");
const QString password = QStringLiteral("pw");

} // namespace

class TestNamedInstance : public QObject
{
    Q_OBJECT

public:
    explicit TestNamedInstance(QString isolationError)
        : m_isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void connectsThroughTheBrowserPort();
    void discoveryWithDefaultTargets();

private:
    QString m_isolationError;
    tds::TdsServer m_server;
    tds::SsrpResponder m_responder;
};

void TestNamedInstance::initTestCase()
{
    if (!m_isolationError.isEmpty())
        QSKIP(qPrintable("needs a private network namespace (run as root): "
                         + m_isolationError));
    m_server.start();
    m_server.addLogin(user, password);
    m_server.addDatabase(QStringLiteral("Ledger"));
    m_responder.start(1434);
    m_responder.setInstances({{QStringLiteral("DBHOST"), QStringLiteral("MSSQLSERVER"),
                               QStringLiteral("16.0.1000.6"), 1433},
                              {QStringLiteral("DBHOST"), QStringLiteral("LEDGER"),
                               QStringLiteral("15.0.2000.5"), m_server.port()}});
}

void TestNamedInstance::connectsThroughTheBrowserPort()
{
    MssqlPageInputs page;
    page.server = QStringLiteral("127.0.0.1\\LEDGER");
    page.user = user;
    page.password = password;
    Connection connection;
    connection.setParams(BuildListingParams(page, QStringLiteral("Allocation Checker")));
    m_responder.clearRequests();
    try {
        QCOMPARE(GetDatabaseNames(connection, false), QStringLiteral("Ledger\r\n"));
    } catch (const DatabaseError &error) {
        QFAIL(qPrintable(error.message()));
    }
    QCOMPARE(m_responder.requests().first(), QByteArray("\x04LEDGER\0", 8));
}

void TestNamedInstance::discoveryWithDefaultTargets()
{
    // Only "lo" exists here: the program's own targets are 127.0.0.1:1434 alone.
    const QList<ServerDiscovery::Target> targets = ServerDiscovery::defaultTargets();
    QCOMPARE(targets.size(), 1);
    QCOMPARE(targets.first().address, QHostAddress(QHostAddress::LocalHost));
    m_responder.clearRequests();
    QStringList names;
    ListSQLServers(names);
    QCOMPARE(names, (QStringList{"DBHOST", "DBHOST\\LEDGER"}));
    QCOMPARE(m_responder.requests(), QList<QByteArray>{"\x03"});
}

int main(int argc, char **argv)
{
    const QString isolationError = enterPrivateNetwork();
    QCoreApplication app(argc, argv);
    TestNamedInstance test(isolationError);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_namedinstance.moc"
