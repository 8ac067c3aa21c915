/*
 * Holds a short conversation with a database server to find out why an encrypted connection to it
 * fails. The probe connects, sends one PRELOGIN message and reads the encryption byte out of the
 * answer; if the server can encrypt and authorities were given, it goes on to a TLS handshake over
 * the same socket. GnuTLS does its reading and writing through two callbacks, which wrap its
 * records in TDS packets and unwrap them. One deadline covers all the waiting, from the connect to
 * the last handshake record. A step that fails or times out ends in an empty result, so a caller
 * learns of a fault only when the server's answer shows one.
 */
#include "data/EncryptionProbe.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>

#include <cstring>
#include <optional>

#ifndef Q_OS_WIN
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#endif

namespace {

// Marks the opening request and, later, the packets that carry TLS records.
constexpr char preloginType = 0x12;
constexpr quint8 encryptionOption = 0x01;
// The one answer reported as CannotEncrypt. Other values lead on to the certificate check when
// there are authorities to check against.
constexpr quint8 encryptionNotSupported = 0x02;
constexpr int headerSize = 8;
constexpr int packetSize = 4096;   // what a client may send before the login sets it

// Reads the byte at the given index as the high half: 0x00 0x0B gives 11. The casts to quint8
// matter where char is signed, since a byte of 0x80 or more would otherwise spread its sign bits
// over the result. The caller makes sure that at + 1 is inside the array.
quint16 bigEndian16(const QByteArray &bytes, qsizetype at)
{
    return quint16((quint8(bytes[at]) << 8) | quint8(bytes[at + 1]));
}

// VERSION and ENCRYPTION (on), as a client that wants encryption asks.
QByteArray preloginPayload()
{
    // Offsets count from the start of this payload, not of the packet: two five-byte entries and
    // the 0xFF end mark fill bytes 0 to 10, so the version starts at 11 and the encryption byte is
    // at 17. Adding an option shifts the data, and each offset must grow with it.
    static const char payload[] = {
        0x00, 0x00, 0x0B, 0x00, 0x06,                             // VERSION at 11, 6 bytes
        0x01, 0x00, 0x11, 0x00, 0x01,                             // ENCRYPTION at 17, 1 byte
        char(0xFF),
        0x09, 0x00, 0x00, 0x00, 0x00, 0x00,                       // version 9.0.0.0
        0x01,                                                     // encryption on
    };
    return QByteArray(payload, sizeof payload);
}

// The ENCRYPTION value of a PRELOGIN answer's option list.
int encryptionValue(const QByteArray &payload)
{
    // Each entry is a token, a two-byte offset and a two-byte length. The bound keeps a list
    // without its 0xFF end from being read past the payload. For the entry 01 00 11 00 01 the
    // offset is 17 and the length 1, so byte 17 is returned, provided the payload has at least 18
    // bytes.
    for (qsizetype at = 0; at + 5 <= payload.size() && quint8(payload[at]) != 0xFF; at += 5) {
        const quint16 offset = bigEndian16(payload, at + 1);
        if (quint8(payload[at]) == encryptionOption && bigEndian16(payload, at + 3) >= 1
            && offset < payload.size())
            return quint8(payload[offset]);
    }
    // Outside the range of a byte, so it can't be mistaken for a value the server sent.
    return -1;
}

// One TDS packet's payload, or nothing when the server is gone or too slow.
std::optional<QByteArray> readPacket(QTcpSocket &socket, const QDeadlineTimer &deadline)
{
    // Waits only when nothing is buffered, because waitForReadyRead() waits for new data and would
    // sit out the deadline over bytes that have already come. A short read is added to what is
    // there and the loop asks for the rest.
    const auto readExactly = [&](qint64 size) -> std::optional<QByteArray> {
        QByteArray bytes;
        while (bytes.size() < size) {
            if (socket.bytesAvailable() == 0
                && !socket.waitForReadyRead(int(deadline.remainingTime())))
                return std::nullopt;
            bytes += socket.read(size - bytes.size());
        }
        return bytes;
    };
    const auto header = readExactly(headerSize);
    if (!header)
        return std::nullopt;
    // The length in the header counts the header too, so a value under 8 can't be right and would
    // make the size below negative. Exactly 8 gives an empty payload, which is not the same as
    // nullopt.
    const quint16 length = bigEndian16(*header, 2);
    if (length < headerSize)
        return std::nullopt;
    return readExactly(length - headerSize);
}

// Sends bytes in packets of the given type, the last one marked as the message's end.
bool writePackets(QTcpSocket &socket, const QDeadlineTimer &deadline, char type,
                  const char *data, qsizetype size)
{
    quint8 packetId = 1;
    qsizetype sent = 0;
    // Runs at least once, so empty data still goes out as one bare header marked last. With 10000
    // bytes the chunks are 4088, 4088 and 1824, the lengths in the headers 4096, 4096 and 1832,
    // and only the third packet carries the end mark.
    do {
        const qsizetype chunk = qMin<qsizetype>(size - sent, packetSize - headerSize);
        const bool last = sent + chunk == size;
        const quint16 length = quint16(chunk + headerSize);
        // The length goes out high byte first, as readPacket() expects it back. The packet number
        // starts at 1 for each message and wraps after 255.
        const char header[headerSize] = {type, char(last ? 0x01 : 0x00), char(length >> 8),
                                         char(length & 0xFF), 0, 0, char(packetId++), 0};
        socket.write(header, headerSize);
        socket.write(data + sent, chunk);
        sent += chunk;
    } while (sent < size);
    // write() only fills the socket's buffer. Without this loop the data might not have left
    // before the caller starts to wait for an answer.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    return true;
}

#ifndef Q_OS_WIN

// TLS records travel inside PRELOGIN packets until the handshake is done.
struct Transport
{
    QTcpSocket *socket = nullptr;
    // A copy, but it holds a point in time rather than a duration, so it runs out together with
    // the caller's.
    QDeadlineTimer deadline;
    // Not owned: the callbacks need it only to report an error to GnuTLS.
    gnutls_session_t session = nullptr;
    QByteArray received;   // from the server's packets, not yet taken by GnuTLS
};

// Each call sends one complete message, however many packets that takes, so success means the full
// size was written and no partial count is ever returned.
ssize_t pushRecords(gnutls_transport_ptr_t pointer, const void *data, size_t size)
{
    auto *transport = static_cast<Transport *>(pointer);
    if (!writePackets(*transport->socket, transport->deadline, preloginType,
                      static_cast<const char *>(data), qsizetype(size))) {
        // EIO makes the handshake fail for good. An errno such as EAGAIN would count as temporary,
        // and the handshake loop would try again after the deadline has passed.
        gnutls_transport_set_errno(transport->session, EIO);
        return -1;
    }
    return ssize_t(size);
}

ssize_t pullRecords(gnutls_transport_ptr_t pointer, void *data, size_t size)
{
    auto *transport = static_cast<Transport *>(pointer);
    // Goes on past packets with an empty payload, because returning 0 would tell GnuTLS that the
    // connection has ended.
    while (transport->received.isEmpty()) {
        const auto payload = readPacket(*transport->socket, transport->deadline);
        if (!payload) {
            gnutls_transport_set_errno(transport->session, EIO);
            return -1;
        }
        transport->received += *payload;
    }
    // GnuTLS may ask for less than a packet holds. If it wants 5 bytes and 100 are there, it gets
    // 5 and the other 95 wait for the next call.
    const qsizetype taken = qMin(qsizetype(size), transport->received.size());
    memcpy(data, transport->received.constData(), size_t(taken));
    transport->received.remove(0, taken);
    return ssize_t(taken);
}

struct SessionFree
{
    void operator()(gnutls_session_int *session) const { gnutls_deinit(session); }
};
struct CredentialsFree
{
    void operator()(gnutls_certificate_credentials_st *credentials) const
    {
        gnutls_certificate_free_credentials(credentials);
    }
};
struct CertificateFree
{
    void operator()(gnutls_x509_crt_int *certificate) const { gnutls_x509_crt_deinit(certificate); }
};
using Certificate = std::unique_ptr<gnutls_x509_crt_int, CertificateFree>;

QString dateText(time_t when)
{
    return QDateTime::fromSecsSinceEpoch(qint64(when), Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"));
}

QString distinguishedName(gnutls_x509_crt_t certificate, bool issuer)
{
    // A name that does not fit the buffer makes the call fail, and the caller then gets an empty
    // string. On success size changes from the buffer's capacity to the length of the text.
    char text[1024];
    size_t size = sizeof text;
    const int rc = issuer ? gnutls_x509_crt_get_issuer_dn(certificate, text, &size)
                          : gnutls_x509_crt_get_dn(certificate, text, &size);
    return rc == 0 ? QString::fromUtf8(text, qsizetype(size)) : QString();
}

// The DNS names and the addresses a certificate's subjectAltName lists.
struct AlternativeNames
{
    QStringList dnsNames;
    QList<QHostAddress> addresses;
};

AlternativeNames alternativeNames(gnutls_x509_crt_t certificate)
{
    AlternativeNames names;
    // The list has no count to ask for, so the index runs until GnuTLS says there is no such
    // entry. The size is set afresh each round because the call overwrites it with the entry's
    // length. Entries that are neither DNS names nor addresses are passed over.
    for (unsigned i = 0;; ++i) {
        char data[256];
        size_t size = sizeof data;
        unsigned critical = 0;
        const int type =
            gnutls_x509_crt_get_subject_alt_name(certificate, i, data, &size, &critical);
        if (type == GNUTLS_E_REQUESTED_DATA_NOT_AVAILABLE)
            break;
        // Addresses come as raw bytes in network order. Four bytes are turned into the host-order
        // number QHostAddress takes, so C0 00 02 01 becomes 0xC0000201; sixteen bytes are passed
        // on as they stand.
        if (type == GNUTLS_SAN_DNSNAME)
            names.dnsNames.append(QString::fromUtf8(data, qsizetype(size)));
        else if (type == GNUTLS_SAN_IPADDRESS && size == 4)
            names.addresses.append(QHostAddress(qFromBigEndian<quint32>(data)));
        else if (type == GNUTLS_SAN_IPADDRESS && size == 16)
            names.addresses.append(QHostAddress(reinterpret_cast<const quint8 *>(data)));
    }
    return names;
}

// The names a server certificate is for: its DNS names and addresses, else its CN.
QStringList certificateNames(gnutls_x509_crt_t certificate)
{
    const AlternativeNames alternatives = alternativeNames(certificate);
    QStringList names = alternatives.dnsNames;
    for (const QHostAddress &address : alternatives.addresses)
        names.append(address.toString());
    // The common name is used only when the certificate lists neither a DNS name nor an address.
    if (names.isEmpty()) {
        char data[256];
        size_t size = sizeof data;
        if (gnutls_x509_crt_get_dn_by_oid(certificate, GNUTLS_OID_X520_COMMON_NAME, 0, 0, data,
                                          &size)
            == 0)
            names.append(QString::fromUtf8(data, qsizetype(size)));
    }
    return names;
}

// As FreeTDS checks the name: an address against the certificate's addresses, then
// (as a name, for servers that put their address among the DNS names) GnuTLS's rule.
bool namesHost(gnutls_x509_crt_t certificate, const QString &host)
{
    // Stays null when host is a name and not an address literal, and then only GnuTLS's check
    // below decides.
    const QHostAddress address(host);
    if (!address.isNull()) {
        const QList<QHostAddress> listed = alternativeNames(certificate).addresses;
        // isEqual() also matches an IPv4 address with its IPv6-mapped form, which == would keep
        // apart.
        if (std::any_of(listed.cbegin(), listed.cend(),
                        [&](const QHostAddress &a) { return a.isEqual(address); }))
            return true;
    }
    return gnutls_x509_crt_check_hostname(certificate, host.toUtf8().constData()) != 0;
}

// Collects every reason that applies, so an expired certificate for another host gives two, the
// expiry first. The status comes from the chain check, which is never told the host; the name is
// therefore tested here, and a status of 0 can still end in a refusal.
QStringList refusalReasons(unsigned status, gnutls_x509_crt_t certificate, const QString &host)
{
    QStringList reasons;
    const unsigned untrusted = GNUTLS_CERT_SIGNER_NOT_FOUND | GNUTLS_CERT_SIGNER_NOT_CA;
    if (status & untrusted) {
        const QString issuer = distinguishedName(certificate, true);
        // A certificate that is its own issuer gets a different wording, since naming an authority
        // would mislead the reader.
        if (gnutls_x509_crt_check_issuer(certificate, certificate))
            reasons.append(QStringLiteral("it is self-signed (\"%1\"): the server vouches for "
                                          "itself, and no authority this machine trusts "
                                          "vouches for it")
                               .arg(issuer));
        else
            reasons.append(QStringLiteral("it was issued by \"%1\", an authority this machine "
                                          "does not trust")
                               .arg(issuer));
    }
    if (status & GNUTLS_CERT_EXPIRED) {
        reasons.append(QStringLiteral("it expired on %1")
                           .arg(dateText(gnutls_x509_crt_get_expiration_time(certificate))));
    }
    if (status & GNUTLS_CERT_NOT_ACTIVATED) {
        reasons.append(QStringLiteral("it is valid only from %1")
                           .arg(dateText(gnutls_x509_crt_get_activation_time(certificate))));
    }
    if (status & GNUTLS_CERT_REVOKED)
        reasons.append(QStringLiteral("it has been revoked"));
    if (status & GNUTLS_CERT_INSECURE_ALGORITHM)
        reasons.append(QStringLiteral("it is signed with an algorithm that is no longer safe"));
    if (!namesHost(certificate, host)) {
        // Both values go in with one arg() call, so a "%2" inside a certificate's name is not
        // taken for a place marker.
        reasons.append(QStringLiteral("it was issued for %1, not for \"%2\"")
                           .arg(u'"' + certificateNames(certificate).join(QStringLiteral("\", \""))
                                    + u'"',
                                host));
    }
    // For a status with none of the bits handled above: GnuTLS's own wording is used, so that the
    // failure is not lost.
    if (reasons.isEmpty() && status != 0) {
        gnutls_datum_t text{};
        if (gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &text, 0)
            == 0) {
            reasons.append(QStringLiteral("it does not pass the check (%1)")
                               .arg(QString::fromUtf8(reinterpret_cast<char *>(text.data),
                                                      qsizetype(text.size))));
            // GnuTLS allocated the text, and fromUtf8() has copied it by now.
            gnutls_free(text.data);
        }
    }
    return reasons;
}

// The handshake FreeTDS makes, then the check it makes of the certificate.
QStringList certificateRefusal(QTcpSocket &socket, const QDeadlineTimer &deadline,
                               const QString &host, const QString &authorities)
{
    // An empty list means either that the certificate passed or that the check could not be made;
    // probe() treats both as nothing to report. Each raw handle goes into its owner as soon as it
    // exists, so the early returns release it.
    gnutls_certificate_credentials_t rawCredentials = nullptr;
    if (gnutls_certificate_allocate_credentials(&rawCredentials) != 0)
        return {};
    // Must stay declared before the session: locals are destroyed in reverse order, and the
    // session keeps a pointer to the credentials.
    const std::unique_ptr<gnutls_certificate_credentials_st, CredentialsFree> credentials(
        rawCredentials);
    const int loaded =
        authorities.compare(u"system", Qt::CaseInsensitive) == 0
            ? gnutls_certificate_set_x509_system_trust(credentials.get())
            : gnutls_certificate_set_x509_trust_file(
                  credentials.get(), QFile::encodeName(authorities).constData(),
                  GNUTLS_X509_FMT_PEM);
    // Success returns the number of certificates loaded, so only a negative value is an error.
    if (loaded < 0)
        return {};
    gnutls_session_t rawSession = nullptr;
    if (gnutls_init(&rawSession, GNUTLS_CLIENT) != 0)
        return {};
    const std::unique_ptr<gnutls_session_int, SessionFree> session(rawSession);
    Transport transport{&socket, deadline, session.get(), {}};
    if (gnutls_priority_set_direct(session.get(), "NORMAL:%COMPAT:-VERS-SSL3.0:-VERS-TLS1.0",
                                   nullptr)
            != 0
        || gnutls_credentials_set(session.get(), GNUTLS_CRD_CERTIFICATE, credentials.get())
               != 0)
        return {};
    gnutls_transport_set_ptr(session.get(), &transport);
    gnutls_transport_set_push_function(session.get(), pushRecords);
    gnutls_transport_set_pull_function(session.get(), pullRecords);
    int rc = 0;
    // Repeats after errors that are not fatal, such as a warning alert. No check of the
    // certificate is set up for the handshake, so it can complete with a bad one, which is then
    // examined below.
    do {
        rc = gnutls_handshake(session.get());
    } while (rc < 0 && !gnutls_error_is_fatal(rc));
    if (rc < 0)
        return {};
    unsigned status = 0;
    unsigned count = 0;
    const gnutls_datum_t *chain = gnutls_certificate_get_peers(session.get(), &count);
    gnutls_x509_crt_t rawCertificate = nullptr;
    if (!chain || count == 0 || gnutls_x509_crt_init(&rawCertificate) != 0)
        return {};
    const Certificate certificate(rawCertificate);
    // The first entry of the chain is the server's own certificate. The return value of the verify
    // call says only whether the check ran; its verdict is in status.
    if (gnutls_x509_crt_import(certificate.get(), &chain[0], GNUTLS_X509_FMT_DER) != 0
        || gnutls_certificate_verify_peers2(session.get(), &status) != 0)
        return {};
    return refusalReasons(status, certificate.get(), host);
}

#else

// The empty list makes probe() report nothing about certificates, while a server that can't
// encrypt is still recognised.
QStringList certificateRefusal(QTcpSocket &, const QDeadlineTimer &, const QString &,
                               const QString &)
{
    return {};
}

#endif

} // namespace

namespace EncryptionProbe {

Finding probe(const QString &host, quint16 port, int timeoutMs, const QString &authorities)
{
    // Shared by all the steps: if 5000 ms are allowed and the connect takes 1200, the exchange and
    // the handshake have 3800 left between them.
    const QDeadlineTimer deadline(timeoutMs);
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return {};
    const QByteArray request = preloginPayload();
    if (!writePackets(socket, deadline, preloginType, request.constData(), request.size()))
        return {};
    // One packet holds the whole answer.
    const auto answer = readPacket(socket, deadline);
    if (!answer)
        return {};
    const int encryption = encryptionValue(*answer);
    if (encryption == encryptionNotSupported)
        return {Finding::Kind::CannotEncrypt, {}};
    // Without an encryption value there is nothing to go by, and without authorities nothing to
    // check a certificate against.
    if (encryption < 0 || authorities.isEmpty())
        return {};
    const QStringList reasons = certificateRefusal(socket, deadline, host, authorities);
    if (reasons.isEmpty())
        return {};
    return {Finding::Kind::CertificateRefused, reasons};
}

} // namespace EncryptionProbe
