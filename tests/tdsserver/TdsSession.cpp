/*
 * Serves one client connection from its first packet to the record of why it ended. Control runs
 * from run() through serve() into handshake() and login(), then loops over requests until a step
 * returns false, which means the connection is over. A step that knows the reason leaves it
 * through close(); otherwise run() picks one at the end. login() sets m_database, which
 * answerBatch() dereferences without a check, so no batch may be answered before a login has
 * succeeded. What happens is collected in m_record and handed to the shared ServerState by
 * publish().
 */
#include "tdsserver/TdsSession.h"

#include "tdsserver/BatchAnswer.h"
#include "tdsserver/Interruption.h"
#include "tdsserver/Login7.h"
#include "tdsserver/LoginReply.h"
#include "tdsserver/Prelogin.h"
#include "tdsserver/ServerState.h"
#include "tdsserver/SetStatements.h"
#include "tdsserver/TdsTokens.h"
#include "tdsserver/TlsContext.h"
#include "tdsserver/UseStatement.h"
#include "tdsserver/TdsWire.h"

#include <chrono>

namespace tds {

TdsSession::TdsSession(int fd, quint16 spid, ServerState &state,
                       const std::atomic<bool> &stopping)
    : m_channel(fd, spid)
    , m_state(state)
    , m_stopping(stopping)
{
    // The callback captures this, so the session must stay at its address for as long as the
    // channel may call it.
    m_channel.onAcknowledge([this] { m_state.recordAttention(); });
}

bool TdsSession::delay(int ms, bool throughAttention)
{
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so slices that end early or run late do not add up to a longer
    // wait.
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Rounded up: the wait is never shorter than asked.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            until - Clock::now()).count();
        // A wait of 0 ms ends here at once, without looking at the client or at m_stopping.
        if (left <= 0)
            return true;
        // Waiting in slices of at most 50 ms lets the loop notice m_stopping soon: 120 ms takes
        // slices of about 50, 50 and 20.
        if (!m_channel.waitQuietly(int(qMin<qint64>(left, 50)))) {
            // With throughAttention a pending attention does not end the wait; it stays pending
            // for the caller to deal with afterwards.
            if ((m_channel.attentionPending() && !throughAttention) || m_channel.peerGone())
                return false;
        }
        if (m_stopping)
            return false;
    }
}

void TdsSession::publish()
{
    // m_preloginEnd is -1 until a PRELOGIN has been answered, so a client that never sends one
    // leaves bytesAfterPrelogin untouched.
    if (m_preloginEnd >= 0)
        m_record.bytesAfterPrelogin = m_channel.bytesReceived() - m_preloginEnd;
    // run() sets ended just before its last publish(), which turns that call from an update into
    // the closing of the record.
    if (m_record.ended)
        m_state.closeConnection(m_connectionId, m_record);
    else
        m_state.updateConnection(m_connectionId, m_record);
}

bool TdsSession::handshake()
{
    const Encryption setting = m_state.encryption();
    // A client without a PRELOGIN cannot encrypt; only a server that is off takes it.
    prelogin::Tls tls = setting == Encryption::Off || setting == Encryption::NotSupported
                            ? prelogin::Tls::None
                            : prelogin::Tls::Everything;
    auto message = m_channel.read();
    if (message && message->type == PacketChannel::Prelogin) {
        if (!prelogin::wellFormed(message->payload))
            return close(QStringLiteral("the client's PRELOGIN does not parse"));
        // A false from delay() gives no reason here; run() fills one in.
        if (!delay(m_state.faults().latencyMs))
            return false;
        m_record.requested = prelogin::requestedEncryption(message->payload);
        const prelogin::Agreement agreement = prelogin::agree(setting, m_record.requested);
        m_record.answered = agreement.answer;
        tls = agreement.tls;
        m_channel.send(TdsReply{prelogin::reply(agreement.answer), {}});
        // Marked before the next read, so the count of later bytes starts with the client's first
        // answer to this reply.
        m_preloginEnd = m_channel.bytesReceived();
        publish();
        // The next message is either the start of the TLS handshake or the login itself, depending
        // on tls.
        message = m_channel.read();
    }
    if (tls != prelogin::Tls::None) {
        // A client that goes on in the clear instead is refused.
        if (message && message->type != PacketChannel::Prelogin)
            return close(QStringLiteral("the client did not start TLS"));
        const std::shared_ptr<const TlsContext> context = m_state.tls();
        // An empty message is tested before its payload is used, so a client that leaves at this
        // point counts as a failed handshake too.
        if (!message || !context || !m_channel.startTls(message->payload, context))
            return close(QStringLiteral("the TLS handshake failed"));
        m_record.tls = true;
        message = m_channel.read();
    }
    if (!message)
        return false;
    // PRELOGIN is accepted once only: a second one without TLS, or any request ahead of the login,
    // ends here.
    if (message->type != PacketChannel::Login7)
        return close(QStringLiteral("the client sent a message of type 0x%1 instead of a "
                                    "login")
                         .arg(message->type, 2, 16, QChar(u'0')));
    // Must be read before leaveTls(), as it records how the login arrived and not how the
    // connection goes on.
    m_record.loginEncrypted = m_channel.encrypted();
    // With LoginOnly just the login is protected; the login reply and all requests after it travel
    // in the clear.
    if (tls == prelogin::Tls::LoginOnly)
        m_channel.leaveTls();
    publish();
    const auto request = Login7::parse(message->payload);
    if (!request)
        return close(QStringLiteral("the client's LOGIN7 does not parse"));
    return login(*request);
}

bool TdsSession::login(const Login7 &request)
{
    // The record starts as not succeeded, so a login cut short during the delay is still logged,
    // as a failed one.
    LoginRecord record{request.user, request.application, request.database,
                       request.integrated, false};
    const Faults faults = m_state.faults();
    if (!delay(faults.loginDelayMs + faults.latencyMs)) {
        m_state.recordLogin(record);
        return false;
    }
    QList<SqlError> errors;
    const auto defaultDatabase = m_state.checkLogin(request.user, request.password);
    // The database the client names wins over the login's default; the empty fallback arises only
    // where checkLogin() gave nothing, and that login is refused below.
    const QString wanted = request.database.isEmpty() ? defaultDatabase.value_or(QString())
                                                      : request.database;
    if (request.integrated) {
        errors.append(loginreply::untrustedDomain());
    } else if (faults.refuseLogins || !defaultDatabase) {
        errors.append(loginreply::loginFailed(request.user));
    } else {
        // m_database may be left on a database that is not online, but then errors is not empty
        // and the session ends before using it.
        m_database = m_state.database(wanted);
        if (!m_database || m_database->state() != DatabaseState::Online) {
            // Two errors go out, the database first, and the first one's number is what the
            // closing reason quotes.
            errors.append(loginreply::cannotOpenDatabase(wanted));
            errors.append(loginreply::loginFailed(request.user));
        }
    }
    record.succeeded = errors.isEmpty();
    m_state.recordLogin(record);
    if (!errors.isEmpty()) {
        m_channel.send(TdsReply{loginreply::refused(errors), {}});
        return close(QStringLiteral("the login failed (%1)").arg(errors.first().number));
    }
    // 0 means the client leaves the choice to the server. Other sizes are clamped: 100 becomes 512
    // and 60000 becomes 32767.
    const int packetSize = request.packetSize == 0
                               ? 4096
                               : int(qBound<quint32>(512, request.packetSize, 32767));
    // Sent before setPacketSize(), because the client learns the new size from this very reply.
    m_channel.send(TdsReply{loginreply::accepted(m_database->name(), packetSize), {}});
    m_channel.setPacketSize(packetSize);
    return true;
}

// Skips the headers that may precede the text. Their leading length counts its own four bytes: in
// a 30-byte payload that starts with 22, the text is the last 8 bytes, 4 characters. Without
// headers the first characters are read as that length, and "SE" gives 4522067, which exceeds any
// payload shorter than that, so the text starts at 0. An odd last byte is dropped.
static QString batchText(const QByteArray &payload)
{
    qsizetype start = 0;
    if (payload.size() >= 4) {
        const quint32 headers = wire::getU32(payload, 0);
        if (headers >= 4 && headers <= quint32(payload.size()))
            start = headers;
    }
    return QString(reinterpret_cast<const QChar *>(payload.constData() + start),
                   (payload.size() - start) / 2);
}

bool TdsSession::answerBatch(const QByteArray &payload)
{
    const QString sql = batchText(payload);
    const bool settings = SetStatements::onlySettings(sql);
    if (settings)
        m_state.recordSettings(sql);
    else
        m_state.recordBatch(sql);
    Faults faults = m_state.faults();
    if (settings)   // what a driver sends after its login is not held like a statement
        faults.batchDelayMs = 0;
    // An attention during the delay cancels just this batch and the connection can go on; a stop
    // or a departed client ends it. With ignoreAttention the delay runs its full length and the
    // attention is met by the check after the reply is built.
    if (!delay(faults.batchDelayMs + faults.latencyMs, faults.ignoreAttention)) {
        if (m_channel.attentionPending())
            return m_channel.endInterrupted();
        return false;
    }
    TdsReply reply;
    {
        // Both scopes end with this block, so neither is in force while the reply is being sent.
        const interruption::Scope scope(
            [this] { return m_stopping || m_channel.pollAttention(); });
        const settings::Scope inForce(m_settings);
        // USE is answered here and not by BatchAnswer because it changes which database this
        // session works on.
        if (const auto name = usestatement::target(sql)) {
            Database *wanted = m_state.database(*name);
            // Built before m_database changes, since the reply needs the name of the database
            // being left.
            reply = TdsReply{usestatement::reply(wanted, *name, m_database->name()), {}};
            // An unknown or offline database leaves the session on the one it had.
            if (wanted && wanted->state() == DatabaseState::Online)
                m_database = wanted;
        } else {
            reply = BatchAnswer::reply(sql, *m_database, m_state.catalogue(),
                                       faults.reuseReplies);
        }
    }
    // An attention that came while the reply was being built discards it; the client gets the end
    // of the interrupted batch instead.
    if (m_channel.attentionPending())
        return m_channel.endInterrupted();
    if (m_stopping || m_channel.peerGone())
        return false;
    const auto sent = m_channel.send(reply, faults.closeAfterRows);
    // Dropped while the client is still there means the closeAfterRows fault struck; if the client
    // left, run() takes the reason from the channel.
    if (sent == PacketChannel::SendResult::Dropped && !m_channel.peerGone())
        return close(QStringLiteral("dropped after %1 rows, as the faults ask")
                         .arg(faults.closeAfterRows));
    return sent != PacketChannel::SendResult::Dropped;
}

// Only notes the reason and leaves the socket alone. The constant false lets a step write "return
// close(...)", and a second call overwrites the first reason.
bool TdsSession::close(const QString &why)
{
    m_record.closedBecause = why;
    return false;
}

void TdsSession::run()
{
    // The id must exist before the first publish(), which files the record under it.
    m_connectionId = m_state.openConnection();
    const Limits limits = m_state.limits();
    m_channel.setLimits(limits.maxMessageBytes, limits.idleTimeoutMs);
    serve();
    // A server stop outranks a reason already noted, as it can itself make a step fail; next comes
    // what close() noted, then the channel's own failure.
    if (m_stopping)
        m_record.closedBecause = QStringLiteral("the server stopped");
    else if (m_record.closedBecause.isEmpty())
        m_record.closedBecause = m_channel.failureText();
    // What is left: a wait before a handshake or login answer ended by an attention.
    if (m_record.closedBecause.isEmpty())
        m_record.closedBecause = QStringLiteral("the client cancelled before its login");
    m_record.ended = true;
    publish();
}

// A request larger than the limit is refused before the connection closes, as the
// client may still be sending the rest of it.
void TdsSession::refuseTooLarge()
{
    m_channel.send(TdsReply{
        tokens::errorReply(SqlError{50000, 20,
                                    QStringLiteral("The request is larger than this server "
                                                   "accepts (%1 bytes); the connection is "
                                                   "closed.")
                                        .arg(m_channel.maxMessageBytes())},
                           tokens::NoStatement),
        {}});
    m_channel.closeAfterReply();
}

void TdsSession::serve()
{
    if (!handshake())
        return;
    while (!m_stopping) {
        const auto message = m_channel.read();
        if (!message) {
            // Only an oversized request still gets an answer; for other failures the reason is
            // left to run().
            if (m_channel.failure() == PacketChannel::Failure::TooLarge)
                refuseTooLarge();
            return;
        }
        // Counted once the login is over, so neither PRELOGIN nor LOGIN7 is included.
        ++(m_channel.encrypted() ? m_record.requestsEncrypted : m_record.requestsInClear);
        publish();
        bool ok = true;
        switch (message->type) {
        case PacketChannel::SqlBatch:
            ok = answerBatch(message->payload);
            break;
        // Reached when the attention arrives between requests, with no batch left to cancel; it is
        // acknowledged all the same.
        case PacketChannel::Attention:
            ok = m_channel.acknowledgeAttention();
            break;
        case PacketChannel::Rpc:
        // Logged under a placeholder so that the attempt shows among the batches. The error does
        // not end the connection as long as it could be sent.
        case PacketChannel::TransactionManager:
            m_state.recordBatch(message->type == PacketChannel::Rpc
                                    ? QStringLiteral("<rpc>")
                                    : QStringLiteral("<transaction manager request>"));
            ok = m_channel.send(TdsReply{
                     tokens::errorReply(SqlError{
                         50000, 16, QStringLiteral("This server answers SQL batches only; "
                                                   "remote procedure calls and transaction "
                                                   "requests are not supported.")},
                         tokens::NoStatement),
                     {}}) == PacketChannel::SendResult::Sent;
            break;
        default:
            close(QStringLiteral("the client sent a message of type 0x%1, which is not a "
                                 "request")
                      .arg(message->type, 2, 16, QChar(u'0')));
            return;
        }
        if (!ok)
            return;
    }
}

} // namespace tds
