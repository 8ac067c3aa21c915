#pragma once

#include "tdsserver/ServerCertificate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace tds {

// When a certificate is valid, in seconds from now.
struct CertificateValidity
{
    qint64 fromSeconds = -3600;
    qint64 untilSeconds = 24 * 3600;
};

// A certificate authority made in memory for tests: a key, its own certificate, and
// server certificates it signs. Each certificate is made when asked for, valid around
// that moment, so a trusted one never runs out before the test ends and an expired one
// has expired already, whatever the date. Elliptic-curve keys: made in well under a
// millisecond.
class TestAuthority
{
public:
    // Throws std::runtime_error when OpenSSL cannot make the key or the certificate.
    explicit TestAuthority(const QString &name = QStringLiteral("Test Authority"));
    ~TestAuthority();
    TestAuthority(const TestAuthority &) = delete;
    TestAuthority &operator=(const TestAuthority &) = delete;

    [[nodiscard]] QByteArray certificatePem() const;

    // A server certificate for the names (host names, or IP addresses) signed by this
    // authority; the first name is also its common name.
    [[nodiscard]] ServerCertificate issue(const QStringList &names,
                                          CertificateValidity validity = {}) const;

    // A certificate the server signs itself, as one without a configured certificate
    // presents.
    [[nodiscard]] static ServerCertificate selfSigned(const QStringList &names,
                                                      CertificateValidity validity = {});

    // The names a test server on this machine answers to: 127.0.0.1, ::1, localhost.
    [[nodiscard]] static QStringList loopbackNames();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tds
