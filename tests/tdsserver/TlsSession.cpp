/*
 * Runs the server end of TLS without a socket: client bytes are written to m_in, OpenSSL works on
 * them, and what it wants to send collects in m_out until drainOutput() moves it to the caller.
 * handshake() is called until it gives Done, then decrypt() and encrypt() carry the data.
 */
#include "tdsserver/TlsSession.h"

#include "tdsserver/TlsContext.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <stdexcept>

namespace tds {

TlsSession::TlsSession(std::shared_ptr<const TlsContext> context)
    : m_context(std::move(context))
{
    m_ssl = SSL_new(m_context->get());
    m_in = BIO_new(BIO_s_mem());
    m_out = BIO_new(BIO_s_mem());
    if (!m_ssl || !m_in || !m_out) {
        // The session does not own the buffers until SSL_set_bio below, so each is freed by hand.
        BIO_free(m_in);
        BIO_free(m_out);
        SSL_free(m_ssl);
        throw std::runtime_error("TdsServer: cannot start a TLS session");
    }
    // An empty input buffer means "wait for more", not end of stream.
    BIO_set_mem_eof_return(m_in, -1);
    SSL_set_bio(m_ssl, m_in, m_out);
    SSL_set_accept_state(m_ssl);
}

TlsSession::~TlsSession()
{
    SSL_free(m_ssl);
}

void TlsSession::drainOutput(QByteArray *out)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(m_out, &data);
    if (size > 0)
        out->append(data, size);
    (void)BIO_reset(m_out);
}

TlsSession::Step TlsSession::handshake(const QByteArray &fromClient, QByteArray *toClient)
{
    if (!fromClient.isEmpty() && BIO_write(m_in, fromClient.constData(),
                                           int(fromClient.size())) != fromClient.size())
        return Step::Failed;
    const int result = SSL_do_handshake(m_ssl);
    // Drained before the result is looked at, so that an alert about a failed handshake still
    // reaches the caller.
    drainOutput(toClient);
    if (result == 1)
        return Step::Done;
    if (SSL_get_error(m_ssl, result) == SSL_ERROR_WANT_READ)
        return Step::MoreFromClient;
    ERR_clear_error();
    return Step::Failed;
}

bool TlsSession::decrypt(const char *data, qsizetype size, QByteArray *plain)
{
    if (size > 0 && BIO_write(m_in, data, int(size)) != size)
        return false;
    char buffer[16384];
    for (;;) {
        // The bytes written may complete several records, or none, so it reads until OpenSSL wants
        // more.
        const int n = SSL_read(m_ssl, buffer, int(sizeof buffer));
        if (n > 0) {
            plain->append(buffer, n);
            continue;
        }
        if (SSL_get_error(m_ssl, n) == SSL_ERROR_WANT_READ)
            return true;
        ERR_clear_error();
        return false;
    }
}

bool TlsSession::encrypt(const char *data, qsizetype size, QByteArray *records)
{
    // Nothing is written for size 0, as SSL_write does not define that case.
    if (size > 0 && SSL_write(m_ssl, data, int(size)) != size) {
        ERR_clear_error();
        return false;
    }
    drainOutput(records);
    return true;
}

QByteArray TlsSession::takeUnread()
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(m_in, &data);
    // Copied out, since data points into the buffer that is reset next.
    QByteArray unread(data, size > 0 ? size : 0);
    (void)BIO_reset(m_in);
    return unread;
}

} // namespace tds
