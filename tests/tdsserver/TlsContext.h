#pragma once

#include "tdsserver/ServerCertificate.h"

#include <memory>

typedef struct ssl_ctx_st SSL_CTX;

namespace tds {

// The TLS set-up of the connections a server encrypts: TLS 1.2 (what SQL Server speaks
// inside the PRELOGIN exchange of TDS 7.x) with one certificate. Nothing is written to
// disk.
class TlsContext
{
public:
    // Throws std::runtime_error when OpenSSL does not take the certificate or its key.
    explicit TlsContext(const ServerCertificate &certificate);
    ~TlsContext();
    TlsContext(const TlsContext &) = delete;
    TlsContext &operator=(const TlsContext &) = delete;

    [[nodiscard]] SSL_CTX *get() const { return m_context; }

    // What a server presents unless told otherwise: the certificate given to
    // setStandard(), else a self-signed one made in memory on first use, as a server
    // without a configured certificate presents. Throws as the constructor.
    [[nodiscard]] static std::shared_ptr<const TlsContext> standard();
    static void setStandard(const ServerCertificate &certificate);

private:
    SSL_CTX *m_context = nullptr;
};

} // namespace tds
