// The process's ODBC environment used from several threads at once: what the
// driver manager lists stays whole for each of them.

#include "data/OdbcEnvironment.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

class TestOdbcEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void driverNamesFromTwoThreads();

private:
    QTemporaryDir m_config;
};

// A driver list of its own, read by the driver manager instead of the system's;
// before the environment exists, which reads it.
void TestOdbcEnvironment::initTestCase()
{
    QVERIFY(m_config.isValid());
    QFile ini(m_config.filePath(QStringLiteral("odbcinst.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    for (const char *name : {"Alpha", "Beta", "Gamma", "FreeTDS", "Delta"})
        ini.write(QByteArray("[") + name + "]\nDriver=libtdsodbc.so\n");
    ini.close();
    qputenv("ODBCSYSINI", QFile::encodeName(m_config.path()));
}

void TestOdbcEnvironment::driverNamesFromTwoThreads()
{
    const QStringList expected{"Alpha", "Beta", "Gamma", "FreeTDS", "Delta"};
    QCOMPARE(OdbcEnvironment::driverNames(), expected);
    std::atomic<int> incomplete = 0;
    const auto list = [&] {
        for (int i = 0; i < 300; ++i) {
            if (OdbcEnvironment::driverNames() != expected)
                ++incomplete;
        }
    };
    std::thread first(list);
    std::thread second(list);
    first.join();
    second.join();
    QCOMPARE(incomplete.load(), 0);
}

QTEST_GUILESS_MAIN(TestOdbcEnvironment)
#include "tst_odbcenvironment.moc"
