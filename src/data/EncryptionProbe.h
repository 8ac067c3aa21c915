#pragma once

#include <QString>
#include <QStringList>

// Asks a SQL Server, without logging in, what FreeTDS reports only as a failed
// connection ("Adaptive Server connection failed") when encryption is required: whether
// it can encrypt at all (a PRELOGIN of its own) and, when certificates are checked,
// whether its certificate passes the check (a TLS handshake inside TDS packets, as the
// driver makes it). The person is owed the reason. Sends no login and nothing else.
namespace EncryptionProbe {

struct Finding
{
    enum class Kind {
        Nothing,              // no clear answer, or nothing wrong found
        CannotEncrypt,        // the server answers that it does not support encryption
        CertificateRefused,   // the certificate fails the check: reasons say why
    };
    Kind kind = Kind::Nothing;
    QStringList reasons;   // in words, e.g. "it expired on 2026-05-01 10:00 UTC"
};

// The server at host:port, within timeoutMs. With authorities ("system": the machine's
// store, or a file of PEM certificates) the certificate is checked as FreeTDS checks
// it: it must chain to one of them, be valid now and name host (a name, or an IP
// address among its addresses). Without, only the PRELOGIN is sent. The check needs
// GnuTLS, which the Windows build does not have: there it finds nothing to say.
[[nodiscard]] Finding probe(const QString &host, quint16 port, int timeoutMs,
                            const QString &authorities = {});

} // namespace EncryptionProbe
