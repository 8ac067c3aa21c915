/*
 * Finds SQL Server instances by sending one-byte UDP requests and collecting replies until a
 * deadline. ListSQLServers clears the caller's list, binds one socket, asks the targets and then
 * listens; each datagram goes through parseReply, which checks the header, decodes the text and
 * splits it into names. A reply that does not fit the format counts as no names and listening goes
 * on, while a socket error throws and leaves in the list what was found before it.
 */
#include "FDUtils/ServerDiscovery.h"

#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QSet>
#include <QStringDecoder>
#include <QUdpSocket>

#include <algorithm>
#include <stdexcept>

namespace ServerDiscovery {

namespace {

constexpr char requestBroadcast = 0x02;
constexpr char requestUnicast = 0x03;
constexpr char replyType = 0x05;
constexpr qsizetype replyHeaderSize = 3;   // 05, text length (16 bits, little-endian)

// The reply text is single-byte text in the server's code page: UTF-8 when it
// decodes cleanly (ASCII always does), Latin-1 otherwise.
QString decodeText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion happens on this assignment, so hasError() means something only after it.
    // Stateless also makes a sequence cut off at the end an error: a lone byte E9 fails as UTF-8
    // and is read as Latin-1.
    QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// A host or instance name we can put after "SERVER=": not empty, no backslash,
// no control characters (a line break would split the list's item).
bool isPlainName(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        if (c < QChar(0x20) || c == QChar(0x7F) || c == u'\\')
            return false;
    }
    return true;
}

// "HOST" for the default instance, "HOST\INSTANCE" otherwise; empty when
// either name is missing or unusable.
QString listedName(QStringView server, QStringView instance)
{
    if (!isPlainName(server) || !isPlainName(instance))
        return {};
    if (instance.compare(u"MSSQLSERVER", Qt::CaseInsensitive) == 0)
        return server.toString();
    return server.toString() + u'\\' + instance.toString();
}

// Instances are runs of "name;value;" pairs, each closed by an empty name
// (";;" after the last value). Anything else makes the whole text invalid.
QStringList parseText(QStringView text)
{
    // For "ServerName;PC1;InstanceName;SQLEXPRESS;;" the inner loop reads two pairs, then meets a
    // semicolon at pos, takes the empty key as the end of the instance and gives "PC1\SQLEXPRESS".
    // With MSSQLSERVER as the instance it gives "PC1".
    QStringList names;
    qsizetype pos = 0;
    while (pos < text.size()) {
        QStringView server;
        QStringView instance;
        for (;;) {
            const qsizetype keyEnd = text.indexOf(u';', pos);
            if (keyEnd < 0)
                return {};
            const QStringView key = text.sliced(pos, keyEnd - pos);
            pos = keyEnd + 1;
            if (key.isEmpty())
                break;
            const qsizetype valueEnd = text.indexOf(u';', pos);
            if (valueEnd < 0)
                return {};
            // A value may be empty, since only an empty key ends an instance. Pairs with other
            // keys are read past.
            const QStringView value = text.sliced(pos, valueEnd - pos);
            pos = valueEnd + 1;
            if (key.compare(u"ServerName", Qt::CaseInsensitive) == 0)
                server = value;
            else if (key.compare(u"InstanceName", Qt::CaseInsensitive) == 0)
                instance = value;
        }
        // One instance without usable names discards the whole reply, including names already
        // collected from it.
        const QString name = listedName(server, instance);
        if (name.isEmpty())
            return {};
        names.append(name);
    }
    return names;
}

std::runtime_error failure(const QString &message)
{
    // The message is stored as UTF-8, which is what toStdString produces.
    return std::runtime_error(message.toStdString());
}

void sendRequests(QUdpSocket &socket, const QList<Target> &targets)
{
    for (const Target &target : targets) {
        const QByteArray request(1, target.broadcast ? requestBroadcast : requestUnicast);
        // A failed write returns -1; the throw then skips the remaining targets and the listening.
        if (socket.writeDatagram(request, target.address, target.port) != request.size()) {
            throw failure(QStringLiteral("Cannot send the server discovery request to %1:%2: %3")
                              .arg(target.address.toString())
                              .arg(target.port)
                              .arg(socket.errorString()));
        }
    }
}

// How often a listening that may be stopped looks whether it was.
constexpr qint64 stopCheckMs = 50;

// Adds the instances of every reply that arrives before the deadline, each once,
// until stopped says so.
void collectReplies(QUdpSocket &socket, const QDeadlineTimer &deadline,
                    const std::function<bool()> &stopped, QStringList &names)
{
    // Holds case-folded names, as one server can answer several requests: "PC1" and "pc1" are
    // listed once, in the spelling that came first.
    QSet<QString> listed;
    while (!deadline.hasExpired() && !(stopped && stopped())) {
        // Short waits let a stop be noticed: 2000 ms of silence pass in about forty waits of 50
        // ms. Without stopped, one wait may take all the time left.
        const qint64 wait = stopped ? qMin(deadline.remainingTime(), stopCheckMs)
                                    : deadline.remainingTime();
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(int(wait))) {
            if (socket.error() == QAbstractSocket::SocketTimeoutError)
                continue;
            throw failure(QStringLiteral("Server discovery failed while waiting for replies: %1")
                              .arg(socket.errorString()));
        }
        // The deadline is tested here too, so a steady stream of replies cannot prolong the
        // listening.
        while (socket.hasPendingDatagrams() && !deadline.hasExpired()) {
            const QStringList found = parseReply(socket.receiveDatagram().data());
            for (const QString &name : found) {
                const QString key = name.toCaseFolded();
                if (!listed.contains(key)) {
                    listed.insert(key);
                    names.append(name);
                }
            }
        }
    }
}

} // namespace

QList<Target> defaultTargets()
{
    QList<Target> targets{{QHostAddress(QHostAddress::LocalHost), 1434, false}};
    const auto wanted = QNetworkInterface::IsUp | QNetworkInterface::IsRunning
                        | QNetworkInterface::CanBroadcast;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if ((interface.flags() & wanted) != wanted
            || interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            const QHostAddress broadcast = entry.broadcast();
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol
                || broadcast.isNull())
                continue;
            // Two addresses in one subnet share a broadcast address, which is then asked once.
            const bool known = std::any_of(targets.cbegin(), targets.cend(),
                                           [&](const Target &t) {
                                               return t.address == broadcast;
                                           });
            if (!known)
                targets.append({broadcast, 1434, true});
        }
    }
    return targets;
}

QString nothingAnswered(int waitMs)
{
    // 2000 shows as "2" and 1500 as "1.5".
    return QStringLiteral("No SQL Server answered within %1 s; type the server's name")
        .arg(QString::number(waitMs / 1000.0, 'g', 3));
}

QStringList parseReply(const QByteArray &datagram)
{
    if (datagram.size() < replyHeaderSize || datagram.at(0) != replyType)
        return {};
    // The uchar casts keep bytes from 80 up from turning negative where char is signed. Bytes 2C
    // 01 give 0x012C, or 300, so the datagram must be 303 bytes long.
    const qsizetype length = qsizetype(uchar(datagram.at(1)))
                             | qsizetype(uchar(datagram.at(2))) << 8;
    if (length != datagram.size() - replyHeaderSize)
        return {};
    return parseText(decodeText(datagram.sliced(replyHeaderSize)));
}

} // namespace ServerDiscovery

void ListSQLServers(QStringList &names, const QList<ServerDiscovery::Target> &targets,
                    int waitMs, const std::function<bool()> &stopped)
{
    names.clear();
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0)) {
        throw ServerDiscovery::failure(
            QStringLiteral("Cannot open a UDP socket for server discovery: %1")
                .arg(socket.errorString()));
    }
    ServerDiscovery::sendRequests(socket, targets);
    // A QDeadlineTimer of -1 never expires, so a negative wait is raised to 0, which ends at once.
    ServerDiscovery::collectReplies(socket, QDeadlineTimer(qMax(waitMs, 0)), stopped, names);
}
