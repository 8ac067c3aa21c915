#include "tdsserver/TlsContext.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <stdexcept>

namespace tds {

namespace {

struct KeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct CertificateFree
{
    void operator()(X509 *certificate) const { X509_free(certificate); }
};

[[noreturn]] void fail(const char *what)
{
    throw std::runtime_error(std::string("TdsServer: cannot ") + what);
}

// An elliptic-curve key: made in well under a millisecond, where an RSA key takes
// about a second on a busy machine and every test program would wait for it.
std::unique_ptr<X509, CertificateFree> selfSigned(EVP_PKEY *key)
{
    std::unique_ptr<X509, CertificateFree> certificate(X509_new());
    if (!certificate)
        fail("create a certificate");
    X509_NAME *name = X509_get_subject_name(certificate.get());
    const auto commonName = reinterpret_cast<const unsigned char *>("SSL_Self_Signed_Fallback");
    constexpr long validSeconds = 10L * 365 * 24 * 3600;
    if (X509_set_version(certificate.get(), X509_VERSION_3) != 1
        || ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1) != 1
        || !X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600)
        || !X509_gmtime_adj(X509_getm_notAfter(certificate.get()), validSeconds)
        || X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, commonName, -1, -1, 0) != 1
        || X509_set_issuer_name(certificate.get(), name) != 1
        || X509_set_pubkey(certificate.get(), key) != 1
        || X509_sign(certificate.get(), key, EVP_sha256()) <= 0)
        fail("sign the self-signed certificate");
    return certificate;
}

} // namespace

TlsContext::TlsContext()
{
    const std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
    if (!key)
        fail("make a key for the certificate");
    const auto certificate = selfSigned(key.get());
    m_context = SSL_CTX_new(TLS_server_method());
    if (!m_context
        || SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION) != 1
        || SSL_CTX_set_max_proto_version(m_context, TLS1_2_VERSION) != 1
        || SSL_CTX_use_certificate(m_context, certificate.get()) != 1
        || SSL_CTX_use_PrivateKey(m_context, key.get()) != 1) {
        SSL_CTX_free(m_context);
        fail("set up TLS");
    }
    // Every connection makes a full handshake, as a client of the test server expects.
    SSL_CTX_set_options(m_context, SSL_OP_NO_TICKET);
    SSL_CTX_set_session_cache_mode(m_context, SSL_SESS_CACHE_OFF);
}

TlsContext::~TlsContext()
{
    SSL_CTX_free(m_context);
}

SSL_CTX *TlsContext::shared()
{
    static const TlsContext context;
    return context.m_context;
}

} // namespace tds
