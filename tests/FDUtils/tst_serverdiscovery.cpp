/*
 * Checks how SQL Server instances are discovered over UDP: first the parsing of a single reply
 * datagram, then whole rounds of asking and listening, and last the same round run by a
 * DiscoverySession off the caller's thread. Tests that need an answer start an SsrpResponder on
 * loopback, turn its port into a target, and compare the names listed with what the responder was
 * told to offer, often together with the request bytes it recorded. A responder has to be started
 * before its target is built, since the target carries the port that start() settles. A send that
 * fails shows up as an exception from ListSQLServers and as a Failed state with a message from a
 * session.
 */
#include "FDUtils/DiscoverySession.h"
#include "FDUtils/ServerDiscovery.h"
#include "tdsserver/ssrp/SsrpResponder.h"

#include <QElapsedTimer>
#include <QTest>

#include <stdexcept>

using ServerDiscovery::Target;
using tds::SsrpInstance;
using tds::SsrpResponder;

namespace {

// Every call listens this long. Loopback answers arrive within microseconds; the
// margin is for a busy machine running tests in parallel.
constexpr int waitMs = 1000;

// Puts the three header bytes before the text: the type 0x05, then the text's length as 16 bits,
// low byte first. A text of 300 bytes (0x012C) gets the header 05 2C 01. The length always matches
// the text here, so tests of a wrong length alter the finished datagram instead.
QByteArray reply(const QByteArray &text)
{
    QByteArray datagram(1, 0x05);
    datagram.append(char(text.size() & 0xFF));
    datagram.append(char((text.size() >> 8) & 0xFF));
    return datagram + text;
}

// One instance as key;value pairs, closed by an empty key: the last ";" of the ";;" is the closing
// mark. Results can be joined directly to form a reply with several instances.
QByteArray instance(const QByteArray &server, const QByteArray &name)
{
    return "ServerName;" + server + ";InstanceName;" + name
           + ";IsClustered;No;Version;15.0.2000.5;tcp;1433;;";
}

// A single unicast target for a responder on loopback. The port is read at the time of the call,
// so the responder must already be started.
QList<Target> targetsOf(const SsrpResponder &responder)
{
    return {{QHostAddress(QHostAddress::LocalHost), responder.port(), false}};
}

// The list goes in with a stale name, so every test that compares the result also proves that
// ListSQLServers empties the list before filling it.
QStringList listServers(const QList<Target> &targets)
{
    QStringList names{QStringLiteral("left over")};
    ListSQLServers(names, targets, waitMs);
    return names;
}

} // namespace

// QtTest runs the private slots in the order declared. A slot ending in _data fills a table, and
// the slot of the same name without the ending runs once for each of its rows.
class TestServerDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void parseReply_data();
    void parseReply();
    void parseReplyLargestText();

    void defaultTargets();

    void listsNothingWithoutAnswer_data();
    void listsNothingWithoutAnswer();
    void listsDefaultInstance();
    void listsInstancesAcrossReplies();
    void secondCallListsAfresh();
    void skipsBadReplies();
    void listsEachInstanceOnce();
    void asksEveryTargetInItsOwnWay();
    void failedSendThrows();

    void sessionListsOffTheCallersThread();
    void stopEndsTheListening();
    void sessionFailureSaysWhat();
};

void TestServerDiscovery::parseReply_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QStringList>("expected");

    const QByteArray express = instance("HOST", "SQLEXPRESS");
    QTest::newRow("default instance") << reply(instance("HOST", "MSSQLSERVER"))
                                      << QStringList{"HOST"};
    // MSSQLSERVER marks the default instance whatever its case, and is then listed as the bare
    // host name. The host keeps the case it was sent in.
    QTest::newRow("default instance, any case") << reply(instance("host", "MsSqlServer"))
                                                << QStringList{"host"};
    QTest::newRow("named instance") << reply(express) << QStringList{"HOST\\SQLEXPRESS"};
    QTest::newRow("several instances, in reply order")
        << reply(instance("B", "ONE") + instance("A", "MSSQLSERVER") + instance("A", "TWO"))
        << QStringList{"B\\ONE", "A", "A\\TWO"};
    // Keys are matched without regard to case, and pairs such as np and via are passed over. The
    // pipe value holds backslashes, which are fine there because only the server and instance
    // names end up in the list.
    QTest::newRow("optional pairs and keys in any case")
        << reply("servername;HOST;INSTANCENAME;X;IsClustered;No;Version;16.0;"
                 "np;\\\\HOST\\pipe\\MSSQL$X\\sql\\query;via;HOST,0:1433;tcp;50000;;")
        << QStringList{"HOST\\X"};
    // The ";;" after Version is an empty value followed by the next key, not the end of the
    // instance. A parser that cut the text at the first ";;" would go wrong here; it has to read
    // pair by pair and look for an empty key.
    QTest::newRow("empty value kept apart from the closing mark")
        << reply("ServerName;HOST;InstanceName;X;Version;;tcp;1433;;")
        << QStringList{"HOST\\X"};
    // The byte D4 followed by "T" is not valid UTF-8, so the name has to be read as Latin-1. The
    // next row sends the same letter as the valid UTF-8 pair C3 94, and both must give the same
    // name.
    QTest::newRow("Latin-1 host") << reply(instance("H\xd4TE", "X"))
                                  << QStringList{"H\u00d4TE\\X"};
    QTest::newRow("UTF-8 host") << reply(instance("H\xc3\x94TE", "X"))
                                << QStringList{"H\u00d4TE\\X"};
    // A header with length 0 is a well-formed reply that simply names nobody.
    QTest::newRow("no instance") << reply({}) << QStringList{};

    QTest::newRow("empty datagram") << QByteArray() << QStringList{};
    QTest::newRow("header cut short") << QByteArray("\x05\x00", 2) << QStringList{};
    QTest::newRow("not a reply") << QByteArray(reply(express)).replace(0, 1, "\x04")
                                 << QStringList{};
    // The length was computed before the last byte was cut off, so it claims one byte more than
    // the datagram holds. The next row is the opposite case, with data left after the stated
    // length.
    QTest::newRow("truncated: length beyond the data") << reply(express).chopped(1)
                                                       << QStringList{};
    QTest::newRow("trailing bytes beyond the length") << reply(express) + "ServerName;"
                                                      << QStringList{};
    QTest::newRow("oversized: more than a length can say")
        << QByteArray(3, '\xff') + QByteArray(65536, ';') << QStringList{};
    // The text is shortened before reply() measures it, so the length is right and only the
    // closing mark is missing.
    QTest::newRow("unclosed instance") << reply(express.chopped(1)) << QStringList{};
    QTest::newRow("name without value") << reply("ServerName;HOST;InstanceName") << QStringList{};
    QTest::newRow("no server name") << reply("InstanceName;X;tcp;1433;;") << QStringList{};
    QTest::newRow("no instance name") << reply("ServerName;HOST;tcp;1433;;") << QStringList{};
    QTest::newRow("empty server name") << reply(instance("", "X")) << QStringList{};
    // An instance without a name makes the whole reply worthless, including the complete instance
    // in front of it: nothing is taken from a reply that is only partly readable.
    QTest::newRow("one bad instance spoils the reply")
        << reply(express + "ServerName;OTHER;;") << QStringList{};
    QTest::newRow("line break in a name") << reply(instance("HOST\r\nEVIL", "X"))
                                          << QStringList{};
    // The size 5 is given because a QByteArray made from a plain C string would end at the NUL and
    // the row would test the harmless name "HO".
    QTest::newRow("NUL in a name") << reply(instance(QByteArray("HO\0ST", 5), "X"))
                                   << QStringList{};
    // The backslash separates host and instance in the listed name, so HOST\Y with instance X
    // would read as HOST\Y\X and no longer say which part is which.
    QTest::newRow("backslash in a name") << reply(instance("HOST\\Y", "X")) << QStringList{};
    // This answer also starts with 0x05, but its length field says 6, counting the whole datagram,
    // while only three bytes follow the header. The length check is therefore enough to refuse it.
    QTest::newRow("DAC answer") << QByteArray("\x05\x06\x00\x01\x34\x12", 6) << QStringList{};
}

void TestServerDiscovery::parseReply()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QStringList, expected);
    QCOMPARE(ServerDiscovery::parseReply(datagram), expected);
}

void TestServerDiscovery::parseReplyLargestText()
{
    // The all-instances answer may fill the 16-bit length to the last byte.
    QByteArray text;
    QStringList expected;
    // An instance takes 75 bytes plus the digits of its number, so 76 to 78 here. The loop ends
    // with 841 instances (0 to 840) and 65488 bytes, which leaves room for one filler pair.
    // Changing the text made by instance() shifts these sums and may leave no room.
    for (int i = 0; text.size() + 60 < 0xFFFF; ++i) {
        const QByteArray name = QByteArray::number(i);
        text += instance("HOST", name);
        expected.append("HOST\\" + QString::fromLatin1(name));
    }
    // The 4 accounts for the filler's fixed bytes that remain after chopping: "np;" and one ";".
    // With 65488 bytes of text the value is 43 letters long, the inserted piece 47 bytes, and the
    // sum 65535.
    const QByteArray filler = "np;" + QByteArray(0xFFFF - text.size() - 4, 'p') + ";;";
    // Inserted before the very last ";", the pair becomes part of the last instance, whose closing
    // mark stays at the end. Appended after it, the pair would start a new instance without a
    // server name and spoil the reply.
    text.insert(text.size() - 1, filler.chopped(1));
    QCOMPARE(text.size(), 0xFFFF);
    QCOMPARE(ServerDiscovery::parseReply(reply(text)), expected);
}

void TestServerDiscovery::defaultTargets()
{
    // Reads the interfaces only; nothing is sent.
    const QList<Target> targets = ServerDiscovery::defaultTargets();
    // Has to come first: first() and sliced(1) below need at least one element, and a failed
    // QVERIFY leaves the function.
    QVERIFY(!targets.isEmpty());
    QCOMPARE(targets.first().address, QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(targets.first().port, 1434);
    QVERIFY(!targets.first().broadcast);
    // Everything after the loopback entry must be an IPv4 broadcast target. On a machine with no
    // other interface the loop may have nothing to check.
    for (const Target &target : targets.sliced(1)) {
        QCOMPARE(target.address.protocol(), QAbstractSocket::IPv4Protocol);
        QCOMPARE(target.port, 1434);
        QVERIFY(target.broadcast);
    }
}

void TestServerDiscovery::listsNothingWithoutAnswer_data()
{
    QTest::addColumn<bool>("responderRuns");
    QTest::newRow("responder with no instance") << true;
    QTest::newRow("nobody on the port") << false;
}

void TestServerDiscovery::listsNothingWithoutAnswer()
{
    QFETCH(bool, responderRuns);
    SsrpResponder responder;
    // The responder is started in both cases, because that is how the test gets a port number. In
    // the second case it is stopped again before anything is sent, so the port stays known but
    // nobody is listening.
    const quint16 port = responder.start();
    if (!responderRuns)
        responder.stop();
    const QStringList names
        = listServers({{QHostAddress(QHostAddress::LocalHost), port, false}});
    // Silence is an ordinary result, an empty list without an exception, whether the host has no
    // instances or no one hears the request.
    QCOMPARE(names, QStringList{});
    QCOMPARE(responder.requestCount(), responderRuns ? 1 : 0);
}

void TestServerDiscovery::listsDefaultInstance()
{
    SsrpResponder responder;
    responder.start();
    responder.setInstances({{QStringLiteral("DBHOST"), QStringLiteral("MSSQLSERVER")}});
    QCOMPARE(listServers(targetsOf(responder)), QStringList{"DBHOST"});
    // 0x03 is the request sent to a unicast target. Exactly one is expected: the request is not
    // repeated while the call listens.
    QCOMPARE(responder.requests(), QList<QByteArray>{"\x03"});
}

void TestServerDiscovery::listsInstancesAcrossReplies()
{
    SsrpResponder responder;
    responder.start();
    QList<SsrpInstance> instances;
    QStringList expected;
    for (const char *name : {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN"}) {
        instances.append({QStringLiteral("HOST"), QString::fromLatin1(name)});
        expected.append(QStringLiteral("HOST\\") + QString::fromLatin1(name));
    }
    responder.setInstances(instances, 2);
    // Compared without sorting, so the names must come out in the order in which the responder was
    // given them.
    QCOMPARE(listServers(targetsOf(responder)), expected);
}

void TestServerDiscovery::secondCallListsAfresh()
{
    SsrpResponder responder;
    responder.start();
    responder.setInstances({{QStringLiteral("A"), QStringLiteral("X")},
                            {QStringLiteral("B"), QStringLiteral("MSSQLSERVER")}});
    QStringList names;
    ListSQLServers(names, targetsOf(responder), waitMs);
    QCOMPARE(names, (QStringList{"A\\X", "B"}));

    responder.setInstances({{QStringLiteral("C"), QStringLiteral("Y")}});
    // The same list is passed again on purpose: the names of the first call have to disappear, and
    // the count of two requests shows that the second call asked anew instead of reusing an
    // earlier answer.
    ListSQLServers(names, targetsOf(responder), waitMs);
    QCOMPARE(names, QStringList{"C\\Y"});
    QCOMPARE(responder.requestCount(), 2);
}

void TestServerDiscovery::skipsBadReplies()
{
    SsrpResponder responder;
    responder.start();
    const QByteArray good = reply(instance("HOST", "GOOD"));
    // The bad datagrams stand between two good ones, so the test fails if any of them ends the
    // listening or discards what was already found. 65507 bytes is the largest payload of a UDP
    // datagram over IPv4; its length field reads 0x0505, or 1285, far from the 65504 bytes that
    // follow. An empty datagram is legal in UDP and must not be mistaken for the end of the
    // replies.
    responder.setReplies({
        reply(instance("HOST", "FIRST")),
        good.chopped(10),                                   // truncated
        QByteArray(65507, '\x05'),                          // oversized
        reply("ServerName;HOST;InstanceName;BAD;tcp"),      // malformed
        QByteArray(),                                       // empty
        good,
    });
    QCOMPARE(listServers(targetsOf(responder)), (QStringList{"HOST\\FIRST", "HOST\\GOOD"}));
}

void TestServerDiscovery::listsEachInstanceOnce()
{
    SsrpResponder first;
    first.start();
    // Duplicates differing only in case appear both within one reply and across two, since the
    // comparison has to span the whole call and not a single datagram.
    first.setReplies({reply(instance("Host", "Inst") + instance("HOST", "mssqlserver")
                            + instance("host", "INST")),
                      reply(instance("HOST", "INST"))});
    // The first spelling that arrives is the one listed.
    QCOMPARE(listServers(targetsOf(first)), (QStringList{"Host\\Inst", "HOST"}));

    // A second host answering for the same instances; the two answer in any order.
    SsrpResponder second;
    second.start();
    second.setReplies({reply(instance("host", "inst") + instance("OTHER", "INST")
                             + instance("host", "MSSQLSERVER"))});
    // Which host answers first decides whether "Host\Inst" or "host\inst" is listed, so the names
    // are case-folded and sorted before they are compared. Only the number of entries and their
    // folded text are certain.
    QStringList folded;
    for (const QString &name : listServers(targetsOf(first) + targetsOf(second)))
        folded.append(name.toCaseFolded());
    folded.sort();
    QCOMPARE(folded, (QStringList{"host", "host\\inst", "other\\inst"}));
}

void TestServerDiscovery::asksEveryTargetInItsOwnWay()
{
    SsrpResponder unicast;
    SsrpResponder broadcast;
    unicast.start();
    broadcast.start();
    unicast.setInstances({{QStringLiteral("U"), QStringLiteral("MSSQLSERVER")}});
    broadcast.setInstances({{QStringLiteral("B"), QStringLiteral("MSSQLSERVER")}});
    // The broadcast flag alone chooses the request byte, 0x02 instead of 0x03. Both addresses are
    // loopback, so the test sends nothing to a real network.
    const QList<Target> targets{
        {QHostAddress(QHostAddress::LocalHost), unicast.port(), false},
        {QHostAddress(QHostAddress::LocalHost), broadcast.port(), true},
    };
    QStringList names = listServers(targets);
    names.sort();
    QCOMPARE(names, (QStringList{"B", "U"}));
    QCOMPARE(unicast.requests(), QList<QByteArray>{"\x03"});
    QCOMPARE(broadcast.requests(), QList<QByteArray>{"\x02"});
}

void TestServerDiscovery::failedSendThrows()
{
    // The socket speaks IPv4: a request to ::1 cannot leave it.
    QStringList names{QStringLiteral("left over")};
    try {
        ListSQLServers(names, {{QHostAddress(QHostAddress::LocalHostIPv6), 1434, false}},
                       waitMs);
        QFAIL("no exception");
    } catch (const std::runtime_error &error) {
        const QString message = QString::fromStdString(error.what());
        QVERIFY2(message.startsWith(
                     "Cannot send the server discovery request to ::1:1434: "),
                 qPrintable(message));
        // The expected beginning is 54 characters long, so a size above 55 proves that a reason
        // for the failure follows it. The reason's wording is left open because it comes from the
        // system.
        QVERIFY2(message.size() > 55, qPrintable(message));
    }
    // The list is emptied before the send is tried, so a caller who catches the exception is not
    // left with names from an earlier call.
    QCOMPARE(names, QStringList{});
}

// The caller's thread goes on while the session listens; the names come at the end.
void TestServerDiscovery::sessionListsOffTheCallersThread()
{
    SsrpResponder responder;
    responder.start();
    responder.setInstances({{QStringLiteral("DBHOST"), QStringLiteral("MSSQLSERVER")}});
    DiscoverySession session;
    session.targets = targetsOf(responder);
    session.waitMs = waitMs;
    session.start();
    QCOMPARE(session.state(), Session::State::Running);
    session.start();   // one at a time: nothing more is asked
    // qWaitFor processes events while it polls, so anything the session delivers through the event
    // loop can arrive. The 20 seconds are only an upper limit; the wait ends as soon as the
    // session does.
    QVERIFY(QTest::qWaitFor([&] { return !session.running(); }, 20000));
    QCOMPARE(session.state(), Session::State::Finished);
    QCOMPARE(session.names(), QStringList{"DBHOST"});
    QCOMPARE(responder.requestCount(), 1);
}

// A stopped discovery ends long before its listening would have.
void TestServerDiscovery::stopEndsTheListening()
{
    SsrpResponder responder;
    responder.start();
    responder.setInstances({{QStringLiteral("DBHOST"), QStringLiteral("MSSQLSERVER")}});
    DiscoverySession session;
    session.targets = targetsOf(responder);
    // Ten minutes of listening, far beyond the test's own limits, so the session can only end in
    // time because stop() cut it short.
    session.waitMs = 600000;
    QElapsedTimer timer;
    timer.start();
    session.start();
    // Waits until the request has reached the responder, so that stop() meets a session that is
    // already listening. Stopping earlier could end it before anything was asked, and the final
    // check of the names would fail.
    QVERIFY(QTest::qWaitFor([&] { return responder.requestCount() == 1; }, 20000));
    session.stop();
    QVERIFY(QTest::qWaitFor([&] { return !session.running(); }, 60000));
    QVERIFY(timer.elapsed() < 60000);
    QCOMPARE(session.state(), Session::State::Stopped);
    QVERIFY(!session.stopGivenUp());
    QCOMPARE(session.names(), QStringList{"DBHOST"});   // what answered before
}

void TestServerDiscovery::sessionFailureSaysWhat()
{
    DiscoverySession session;
    session.targets = {{QHostAddress(QHostAddress::LocalHostIPv6), 1434, false}};
    session.waitMs = waitMs;
    session.start();
    QVERIFY(QTest::qWaitFor([&] { return !session.running(); }, 20000));
    // The exception that ListSQLServers throws to a direct caller must not escape from the
    // session's thread. It becomes the Failed state, and its text is kept in message().
    QCOMPARE(session.state(), Session::State::Failed);
    QVERIFY2(session.message().startsWith(
                 "Cannot send the server discovery request to ::1:1434: "),
             qPrintable(session.message()));
    QCOMPARE(session.names(), QStringList{});
}

QTEST_GUILESS_MAIN(TestServerDiscovery)
#include "tst_serverdiscovery.moc"
