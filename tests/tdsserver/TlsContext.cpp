/*
 * Builds an OpenSSL server context from PEM text in memory and keeps one default context for the
 * process. The constructor fixes the protocol version, then loads the chain, then the key.
 * standard() and setStandard() share the default under one mutex and hand it round by shared_ptr.
 */
#include "tdsserver/TlsContext.h"

#include "tdsserver/TestAuthority.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <mutex>
#include <stdexcept>

namespace tds {

namespace {

struct BioFree
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

[[noreturn]] void fail(const char *what)
{
    throw std::runtime_error(std::string("TdsServer: cannot ") + what);
}

// The BIO reads from pem's own bytes without copying them, so pem must outlive it.
Bio memory(const QByteArray &pem)
{
    Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio)
        fail("read PEM text");
    return bio;
}

// The first certificate is the server's own, the others go with it.
void useChain(SSL_CTX *context, const QByteArray &chainPem)
{
    const Bio bio = memory(chainPem);
    for (bool first = true;; first = false) {
        // Each call reads the next certificate; null ends the chain, and is an error only on the
        // first round.
        X509 *certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
        if (!certificate) {
            if (first)
                fail("read the server's certificate");
            break;
        }
        // Both calls take their own reference, so this one is freed before fail() can throw.
        const int taken = first ? SSL_CTX_use_certificate(context, certificate)
                                : SSL_CTX_add1_chain_cert(context, certificate);
        X509_free(certificate);
        if (taken != 1)
            fail("use the server's certificate");
    }
}

void useKey(SSL_CTX *context, const QByteArray &keyPem)
{
    const Bio bio = memory(keyPem);
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
    const bool used = key && SSL_CTX_use_PrivateKey(context, key) == 1;
    EVP_PKEY_free(key);
    if (!used)
        fail("use the server's key");
}

std::mutex standardMutex;
std::shared_ptr<const TlsContext> standardContext;   // guarded by standardMutex

} // namespace

TlsContext::TlsContext(const ServerCertificate &certificate)
{
    m_context = SSL_CTX_new(TLS_server_method());
    try {
        if (!m_context || SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION) != 1
            || SSL_CTX_set_max_proto_version(m_context, TLS1_2_VERSION) != 1)
            fail("set up TLS");
        useChain(m_context, certificate.chainPem);
        useKey(m_context, certificate.keyPem);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the context is freed here.
        SSL_CTX_free(m_context);
        throw;
    }
    // Every connection makes a full handshake, as a client of the test server expects.
    SSL_CTX_set_options(m_context, SSL_OP_NO_TICKET);
    SSL_CTX_set_session_cache_mode(m_context, SSL_SESS_CACHE_OFF);
}

TlsContext::~TlsContext()
{
    SSL_CTX_free(m_context);
}

std::shared_ptr<const TlsContext> TlsContext::standard()
{
    // Held while the certificate is made, so two first callers get the same context.
    const std::lock_guard lock(standardMutex);
    if (!standardContext) {
        standardContext = std::make_shared<const TlsContext>(
            TestAuthority::selfSigned({QStringLiteral("SSL_Self_Signed_Fallback")},
                                      {-3600, 10L * 365 * 24 * 3600}));
    }
    return standardContext;
}

void TlsContext::setStandard(const ServerCertificate &certificate)
{
    // Built before the lock: a refused certificate throws here and leaves the old default in
    // place.
    auto context = std::make_shared<const TlsContext>(certificate);
    const std::lock_guard lock(standardMutex);
    standardContext = std::move(context);
}

} // namespace tds
