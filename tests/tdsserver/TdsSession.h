#pragma once

#include "tdsserver/PacketChannel.h"
#include "tdsserver/SessionSettings.h"
#include "tdsserver/TdsServer.h"

#include <atomic>

namespace tds {

class Database;
class ServerState;
struct Login7;

// One client connection, served on its own thread until the client leaves, a
// fault drops it, or the server stops (it shuts the socket down).
class TdsSession
{
public:
    TdsSession(int fd, quint16 spid, ServerState &state, const std::atomic<bool> &stopping);
    void run();   // keeps the connection's record in the server's log

private:
    void serve();
    void publish();
    bool handshake();
    bool login(const Login7 &request);
    bool answerBatch(const QByteArray &payload);
    bool close(const QString &why);   // false, with why the connection closes
    void refuseTooLarge();
    // Waits ms unless the client cancels (unless throughAttention), leaves or the
    // server stops; true when it waited.
    bool delay(int ms, bool throughAttention = false);

    PacketChannel m_channel;
    ServerState &m_state;
    const std::atomic<bool> &m_stopping;
    Database *m_database = nullptr;
    int m_connectionId = -1;
    ConnectionRecord m_record;
    settings::Settings m_settings;   // what the client's SET statements changed
    qint64 m_preloginEnd = -1;   // bytes received up to the end of the PRELOGIN
};

} // namespace tds
