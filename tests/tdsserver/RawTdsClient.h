#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpSocket>

#include <optional>

// A bare TDS client for tests that look at the server's bytes: sends hand-made
// packets over plain TCP (no PRELOGIN, so no TLS) and reads replies message by message.
class RawTdsClient
{
public:
    bool connectTo(quint16 port);
    void sendLogin(const QString &user, const QString &password, bool integrated = false);
    void sendBatch(const QString &sql);
    void sendAttention();
    // One packet of the given type whose header says what it holds (last: the end of
    // the message); bytes as they are.
    void sendPacket(quint8 type, const QByteArray &payload, bool last = true);
    void sendRaw(const QByteArray &bytes);
    // Reads and drops whatever comes until the server closes the connection; false when
    // it stays open.
    [[nodiscard]] bool waitForClose();
    // Waits until some reply bytes have arrived.
    bool waitForData();
    // The payload of the next whole reply message; empty when none came in time.
    [[nodiscard]] std::optional<QByteArray> readMessage();

private:
    QTcpSocket m_socket;
    QByteArray m_pending;
};
