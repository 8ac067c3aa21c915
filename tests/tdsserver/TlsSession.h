#pragma once

#include <QByteArray>

#include <memory>

typedef struct ssl_st SSL;
typedef struct bio_st BIO;

namespace tds {

class TlsContext;

// The server side of one connection's TLS, over memory buffers: the caller moves
// the encrypted bytes (inside PRELOGIN packets during the handshake, straight over
// the socket afterwards) and gets plain TDS packets out, and the other way round.
class TlsSession
{
public:
    // With the context's certificate. Throws std::runtime_error when TLS cannot be set
    // up (see TlsContext).
    explicit TlsSession(std::shared_ptr<const TlsContext> context);
    ~TlsSession();
    TlsSession(const TlsSession &) = delete;
    TlsSession &operator=(const TlsSession &) = delete;

    enum class Step { Done, MoreFromClient, Failed };
    // Takes handshake bytes from the client; appends what goes back to *toClient.
    Step handshake(const QByteArray &fromClient, QByteArray *toClient);
    // Takes encrypted bytes; appends the plain bytes they complete to *plain.
    // False on a TLS error or when the client closed its TLS.
    bool decrypt(const char *data, qsizetype size, QByteArray *plain);
    // Appends the TLS records that carry the plain bytes to *records.
    bool encrypt(const char *data, qsizetype size, QByteArray *records);
    // Bytes received but not yet decrypted, for when the client leaves TLS.
    [[nodiscard]] QByteArray takeUnread();

private:
    void drainOutput(QByteArray *out);

    std::shared_ptr<const TlsContext> m_context;
    SSL *m_ssl = nullptr;
    BIO *m_in = nullptr;    // owned by m_ssl
    BIO *m_out = nullptr;   // owned by m_ssl
};

} // namespace tds
