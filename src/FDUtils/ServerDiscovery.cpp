#include "FDUtils/ServerDiscovery.h"

#include <QDeadlineTimer>
#include <QHostInfo>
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
constexpr char requestInstance = 0x04;
constexpr char replyType = 0x05;
constexpr qsizetype replyHeaderSize = 3;   // 05, text length (16 bits, little-endian)

// The reply text is single-byte text in the server's code page: UTF-8 when it
// decodes cleanly (ASCII always does), Latin-1 otherwise.
QString decodeText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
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

// One instance's "name;value;" pairs, in the order sent.
using InstanceText = QList<QPair<QStringView, QStringView>>;

// Instances are runs of "name;value;" pairs, each closed by an empty name
// (";;" after the last value). Anything else makes the whole text invalid (empty).
QList<InstanceText> parseInstances(QStringView text)
{
    QList<InstanceText> instances;
    qsizetype pos = 0;
    while (pos < text.size()) {
        InstanceText pairs;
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
            pairs.append({key, text.sliced(pos, valueEnd - pos)});
            pos = valueEnd + 1;
        }
        instances.append(pairs);
    }
    return instances;
}

QStringView valueOf(const InstanceText &pairs, QStringView key)
{
    for (const auto &[name, value] : pairs) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// The text of a well-formed reply (05, its length, the text); empty otherwise.
QString replyText(const QByteArray &datagram)
{
    if (datagram.size() < replyHeaderSize || datagram.at(0) != replyType)
        return {};
    const qsizetype length = qsizetype(uchar(datagram.at(1)))
                             | qsizetype(uchar(datagram.at(2))) << 8;
    if (length != datagram.size() - replyHeaderSize)
        return {};
    return decodeText(datagram.sliced(replyHeaderSize));
}

std::runtime_error failure(const QString &message)
{
    return std::runtime_error(message.toStdString());
}

void sendRequests(QUdpSocket &socket, const QList<Target> &targets)
{
    for (const Target &target : targets) {
        const QByteArray request(1, target.broadcast ? requestBroadcast : requestUnicast);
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
    QSet<QString> listed;
    while (!deadline.hasExpired() && !(stopped && stopped())) {
        const qint64 wait = stopped ? qMin(deadline.remainingTime(), stopCheckMs)
                                    : deadline.remainingTime();
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(int(wait))) {
            if (socket.error() == QAbstractSocket::SocketTimeoutError)
                continue;
            throw failure(QStringLiteral("Server discovery failed while waiting for replies: %1")
                              .arg(socket.errorString()));
        }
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
    return QStringLiteral("No SQL Server answered within %1 s; type the server's name")
        .arg(QString::number(waitMs / 1000.0, 'g', 3));
}

QStringList parseReply(const QByteArray &datagram)
{
    const QString text = replyText(datagram);
    QStringList names;
    for (const InstanceText &pairs : parseInstances(text)) {
        const QString name =
            listedName(valueOf(pairs, u"ServerName"), valueOf(pairs, u"InstanceName"));
        if (name.isEmpty())
            return {};
        names.append(name);
    }
    return names;
}

std::optional<quint16> parseInstancePort(const QByteArray &datagram, QStringView instance)
{
    const QString text = replyText(datagram);
    for (const InstanceText &pairs : parseInstances(text)) {
        if (valueOf(pairs, u"InstanceName").compare(instance, Qt::CaseInsensitive) != 0)
            continue;
        const QStringView tcp = valueOf(pairs, u"tcp");
        bool digits = !tcp.isEmpty() && tcp.size() <= 5;
        for (const QChar c : tcp)
            digits = digits && c >= u'0' && c <= u'9';
        const int port = digits ? tcp.toInt() : 0;
        if (port < 1 || port > 65535)
            return std::nullopt;
        return quint16(port);
    }
    return std::nullopt;
}

std::optional<quint16> instancePort(const QString &host, const QString &instance, int waitMs,
                                    quint16 browserPort)
{
    const QDeadlineTimer deadline(qMax(waitMs, 0));
    QHostAddress address(host);
    if (address.isNull()) {
        const QList<QHostAddress> found = QHostInfo::fromName(host).addresses();
        if (found.isEmpty())
            return std::nullopt;
        address = found.first();
    }
    // Instance names are ASCII: letters, digits and a few signs.
    const bool ascii = std::all_of(instance.cbegin(), instance.cend(),
                                   [](QChar c) { return c.unicode() < 0x7F; });
    QUdpSocket socket;
    const QByteArray request = requestInstance + instance.toLatin1() + '\0';
    if (!isPlainName(instance) || !ascii
        || socket.writeDatagram(request, address, browserPort) != request.size())
        return std::nullopt;
    while (!deadline.hasExpired()) {
        if (!socket.hasPendingDatagrams()
            && !socket.waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram reply = socket.receiveDatagram();
            if (reply.senderAddress().isEqual(address, QHostAddress::TolerantConversion)) {
                if (const auto port = parseInstancePort(reply.data(), instance))
                    return port;
            }
        }
    }
    return std::nullopt;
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
    ServerDiscovery::collectReplies(socket, QDeadlineTimer(qMax(waitMs, 0)), stopped, names);
}
