/*
 * Tests the responder over real loopback UDP, one request to a data row. init() builds a fresh
 * responder with two instances and a DAC port for each row. answers() sends the row's request,
 * waits until it is logged, then sets a marker as the reply to 03 and asks for it. What arrives
 * ahead of the marker is the answer under test.
 */
#include "tdsserver/ssrp/SsrpResponder.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

using tds::SsrpInstance;
using tds::SsrpResponder;

// The responder answers requests one at a time, in order. Each request is
// followed by a 03 whose answer is a marker, so "no answer" shows as the marker
// arriving first, without waiting for a silence.
class TestSsrpResponder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void instanceText();
    void answers_data();
    void answers();

private:
    SsrpResponder *m_responder = nullptr;
    QUdpSocket *m_socket = nullptr;
};

namespace {

// A reply header that announces an empty text. No expected answer equals it, so it cannot be
// mistaken for one.
const QByteArray marker("\x05\x00\x00", 3);

const SsrpInstance express{QStringLiteral("HOST"), QStringLiteral("SQLEXPRESS"),
                           QStringLiteral("15.0.2000.5"), 14335};
const SsrpInstance defaultInstance{QStringLiteral("HOST"), QStringLiteral("MSSQLSERVER"),
                                   QStringLiteral("16.0.1000.6"), 1433};

} // namespace

void TestSsrpResponder::init()
{
    m_responder = new SsrpResponder;
    m_responder->start();
    // The order matters: the 02 and 03 rows expect the default instance first in the datagram.
    m_responder->setInstances({defaultInstance, express});
    // Two different bytes, so that a port sent in the wrong byte order would show.
    m_responder->setDacPort(0x1234);
    m_socket = new QUdpSocket;
    QVERIFY(m_socket->bind(QHostAddress(QHostAddress::LocalHost), 0));
}

void TestSsrpResponder::cleanup()
{
    delete m_socket;
    delete m_responder;
}

void TestSsrpResponder::instanceText()
{
    QCOMPARE(SsrpResponder::instanceText(express),
             QByteArray("ServerName;HOST;InstanceName;SQLEXPRESS;IsClustered;No;"
                        "Version;15.0.2000.5;tcp;14335;;"));
    const QByteArray reply = SsrpResponder::encodeReply({express, express});
    // One text of this instance is 86 bytes long, so two make 172, or 0xAC; the header adds three
    // bytes.
    QCOMPARE(reply.left(3), QByteArray("\x05\xac\x00", 3));
    QCOMPARE(reply.size(), 3 + 0xac);
}

void TestSsrpResponder::answers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("expected");   // empty: no answer

    const QByteArray all = SsrpResponder::encodeReply({defaultInstance, express});
    QTest::newRow("02: every instance") << QByteArray("\x02") << all;
    QTest::newRow("03: every instance") << QByteArray("\x03") << all;
    // The length 12 counts the prefix, ten letters and the NUL, which a plain literal would lose.
    QTest::newRow("04 with a known instance")
        << QByteArray("\x04SQLEXPRESS\0", 12) << SsrpResponder::encodeReply({express});
    QTest::newRow("04 in another case, no NUL")
        << QByteArray("\x04sqlexpress") << SsrpResponder::encodeReply({express});
    QTest::newRow("04 with an unknown instance") << QByteArray("\x04OTHER\0", 7)
                                                 << QByteArray();
    QTest::newRow("0F 01: DAC port") << QByteArray("\x0f\x01SQLEXPRESS\0", 13)
                                     << QByteArray("\x05\x06\x00\x01\x34\x12", 6);
    QTest::newRow("0F 01 with an unknown instance") << QByteArray("\x0f\x01OTHER\0", 8)
                                                    << QByteArray();
    QTest::newRow("unknown request") << QByteArray("\x0a") << QByteArray();
}

void TestSsrpResponder::answers()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, expected);

    const QHostAddress loopback(QHostAddress::LocalHost);
    m_socket->writeDatagram(request, loopback, m_responder->port());
    // Once the request is counted its answer is chosen; then the marker is asked.
    QTRY_COMPARE(m_responder->requestCount(), 1);
    // This changes the answer to 02 and 03 for later requests only; the one under test has been
    // decided.
    m_responder->setReplies({marker});
    m_socket->writeDatagram(QByteArray("\x03"), loopback, m_responder->port());

    QList<QByteArray> received;
    for (;;) {
        if (!m_socket->hasPendingDatagrams())
            QVERIFY(m_socket->waitForReadyRead(5000));
        const QByteArray datagram = m_socket->receiveDatagram().data();
        if (datagram == marker)
            break;
        received.append(datagram);
    }
    // Comparing whole lists also catches an answer sent twice, and for a silent row anything sent
    // at all.
    QCOMPARE(received, expected.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{expected});
    // The marker request is logged too, so the request under test is the first entry.
    QCOMPARE(m_responder->requests().first(), request);
}

QTEST_GUILESS_MAIN(TestSsrpResponder)
#include "tst_ssrpresponder.moc"
