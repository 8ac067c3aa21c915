/*
 * Makes certificates and keys in memory for TLS tests, from an authority with its own key or
 * self-signed, and returns them as PEM text. Both kinds go through serverCertificate(), where a
 * null issuer means that the certificate signs itself. The order is fixed: makeCertificate() fills
 * in the fields and key identifiers, the caller adds the other extensions, and sign() comes last
 * because the signature covers all of them. A failed OpenSSL step that is checked ends in an
 * exception from fail().
 */
#include "tdsserver/TestAuthority.h"

#include <arpa/inet.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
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
struct BioFree
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;

// Throws, so callers need no error path of their own; what the smart pointers hold is freed on the
// way out.
[[noreturn]] void fail(const char *what)
{
    throw std::runtime_error(std::string("TestAuthority: cannot ") + what);
}

Key newKey()
{
    Key key(EVP_EC_gen("P-256"));
    if (!key)
        fail("make a key");
    return key;
}

long nextSerial()
{
    // One counter for the whole process, shared by all authorities, so certificates made in one
    // run get different serials; atomic, so threads may create them at the same time.
    static std::atomic<long> serial = 1;
    return serial++;
}

void addExtension(X509 *certificate, X509 *issuer, int nid, const QByteArray &value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context lets values such as "hash" and "keyid:always" be worked out from the certificate
    // and its issuer.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.constData());
    // -1 appends the extension at the end. X509_add_ext stores a copy, so this one still has to be
    // freed.
    if (!extension || X509_add_ext(certificate, extension, -1) != 1)
        fail("add an extension to a certificate");
    X509_EXTENSION_free(extension);
}

bool isAddress(const QString &name)
{
    // 16 bytes hold the larger of the two, an IPv6 address; the content is not used, only whether
    // the text parses.
    unsigned char address[16];
    const QByteArray text = name.toLatin1();
    return inet_pton(AF_INET, text.constData(), address) == 1
        || inet_pton(AF_INET6, text.constData(), address) == 1;
}

// subjectAltName text: DNS:name or IP:address for each name.
QByteArray alternativeNames(const QStringList &names)
{
    QStringList entries;
    for (const QString &name : names)
        entries << (isAddress(name) ? QStringLiteral("IP:") : QStringLiteral("DNS:")) + name;
    return entries.join(u',').toUtf8();
}

// A certificate for key, named commonName, in the name of issuer (itself when issuer
// is null), not yet signed.
Certificate makeCertificate(EVP_PKEY *key, const QString &commonName, X509 *issuer,
                            CertificateValidity validity)
{
    Certificate certificate(X509_new());
    if (!certificate)
        fail("create a certificate");
    X509 *c = certificate.get();
    const QByteArray cn = commonName.toUtf8();
    X509_NAME *subject = X509_get_subject_name(c);
    // The tests stop at the first failure. Both validity values are seconds relative to now, so a
    // negative untilSeconds makes a certificate that has already expired.
    if (X509_set_version(c, X509_VERSION_3) != 1
        || ASN1_INTEGER_set(X509_get_serialNumber(c), nextSerial()) != 1
        || !X509_gmtime_adj(X509_getm_notBefore(c), long(validity.fromSeconds))
        || !X509_gmtime_adj(X509_getm_notAfter(c), long(validity.untilSeconds))
        || X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                      reinterpret_cast<const unsigned char *>(cn.constData()),
                                      -1, -1, 0)
               != 1
        || X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : subject) != 1
        || X509_set_pubkey(c, key) != 1)
        fail("fill in a certificate");
    X509 *signer = issuer ? issuer : c;
    // Needs the public key set above, as "hash" is computed from it.
    addExtension(c, signer, NID_subject_key_identifier, "hash");
    // Copies the issuer's subject key identifier, which an authority made here has because its own
    // certificate went through this function too.
    if (issuer)
        addExtension(c, signer, NID_authority_key_identifier, "keyid:always");
    return certificate;
}

void sign(X509 *certificate, EVP_PKEY *signerKey)
{
    // X509_sign returns the size of the signature, not 1, on success.
    if (X509_sign(certificate, signerKey, EVP_sha256()) <= 0)
        fail("sign a certificate");
}

QByteArray pemOf(X509 *certificate)
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), certificate) != 1)
        fail("write a certificate");
    char *data = nullptr;
    // data points into the BIO's own memory, so the QByteArray must copy it before the BIO is
    // freed at the return.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, size);
}

QByteArray pemOf(EVP_PKEY *key)
{
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    // No cipher and no passphrase are given, so the key is written unencrypted.
    if (!bio
        || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        fail("write a key");
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, size);
}

// A server's certificate: for its names, for TLS servers only.
ServerCertificate serverCertificate(const QStringList &names, X509 *issuer, EVP_PKEY *issuerKey,
                                    CertificateValidity validity)
{
    // Every certificate gets a fresh key, even for the same names.
    const Key key = newKey();
    // The first name is also the common name; with an empty list it is "server" and no alternative
    // names are added.
    const Certificate certificate =
        makeCertificate(key.get(), names.value(0, QStringLiteral("server")), issuer, validity);
    X509 *signer = issuer ? issuer : certificate.get();
    addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate.get(), signer, NID_key_usage, "critical,digitalSignature");
    addExtension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
    if (!names.isEmpty())
        addExtension(certificate.get(), signer, NID_subject_alt_name, alternativeNames(names));
    // issuerKey is used only together with an issuer; without one the certificate's own key signs
    // it.
    sign(certificate.get(), issuer ? issuerKey : key.get());
    return {pemOf(certificate.get()), pemOf(key.get())};
}

} // namespace

struct TestAuthority::Private
{
    Key key;
    Certificate certificate;
};

TestAuthority::TestAuthority(const QString &name)
    : d(std::make_unique<Private>())
{
    d->key = newKey();
    // Valid from an hour ago, so a clock slightly behind still accepts it, until seven days from
    // now.
    d->certificate = makeCertificate(d->key.get(), name, nullptr, {-3600, 7 * 24 * 3600});
    X509 *c = d->certificate.get();
    // Lets clients accept this certificate as the issuer of others; issued server certificates
    // carry CA:FALSE instead.
    addExtension(c, c, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(c, c, NID_key_usage, "critical,keyCertSign,cRLSign");
    sign(c, d->key.get());
}

// Defined here, where Private is complete, as destroying d requires.
TestAuthority::~TestAuthority() = default;

QByteArray TestAuthority::certificatePem() const
{
    return pemOf(d->certificate.get());
}

ServerCertificate TestAuthority::issue(const QStringList &names,
                                       CertificateValidity validity) const
{
    // The authority's key signs, and its certificate supplies the issuer name, so a client that
    // trusts certificatePem() can verify the result.
    return serverCertificate(names, d->certificate.get(), d->key.get(), validity);
}

ServerCertificate TestAuthority::selfSigned(const QStringList &names,
                                            CertificateValidity validity)
{
    return serverCertificate(names, nullptr, nullptr, validity);
}

QStringList TestAuthority::loopbackNames()
{
    return {QStringLiteral("127.0.0.1"), QStringLiteral("::1"), QStringLiteral("localhost")};
}

} // namespace tds
