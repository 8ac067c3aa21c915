#pragma once

typedef struct ssl_ctx_st SSL_CTX;

namespace tds {

// The TLS set-up every encrypting connection of this process shares: TLS 1.2 (what
// SQL Server speaks inside the PRELOGIN exchange of TDS 7.x) with a self-signed
// certificate made in memory on first use, as a server without a configured
// certificate presents one. Nothing is written to disk.
class TlsContext
{
public:
    // Throws std::runtime_error when OpenSSL cannot make the key or the certificate.
    [[nodiscard]] static SSL_CTX *shared();

private:
    TlsContext();
    ~TlsContext();

    SSL_CTX *m_context = nullptr;
};

} // namespace tds
