#pragma once

#include "tdsserver/Database.h"
#include "tdsserver/DatabaseList.h"
#include "tdsserver/TdsServer.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tds {

class TlsContext;

// What the server knows, shared by its connections: logins, the database
// catalogue, the encryption setting, the faults to inject and the statement log.
// Thread-safe.
class ServerState
{
public:
    ServerState();

    void addLogin(const QString &user, const QString &password, const QString &defaultDatabase);
    // The login's default database when user and password match.
    [[nodiscard]] std::optional<QString> checkLogin(const QString &user,
                                                    const QString &password) const;

    // Runs the set-up script on the new database before it joins the catalogue. Throws
    // std::runtime_error when the name is taken (case-insensitively) or the script fails.
    void addDatabase(const QString &name, DatabaseState state, const QString &setUp = {});
    // Case-insensitive; null when there is no such database.
    [[nodiscard]] Database *database(const QString &name) const;
    [[nodiscard]] QList<DatabaseInfo> catalogue() const;

    void setFaults(const Faults &faults);
    [[nodiscard]] Faults faults() const;
    void setEncryption(Encryption encryption);
    [[nodiscard]] Encryption encryption() const;
    // The certificate the server presents (null: TlsContext::standard()).
    void setTls(std::shared_ptr<const TlsContext> context);
    // Null when not even the standard one can be made.
    [[nodiscard]] std::shared_ptr<const TlsContext> tls() const;

    void setLimits(const Limits &limits);
    [[nodiscard]] Limits limits() const;

    // A new connection's record; its id for the updates.
    [[nodiscard]] int openConnection();
    void updateConnection(int id, const ConnectionRecord &record);
    // The last update, of an ended record: also tells the close log.
    void closeConnection(int id, const ConnectionRecord &record);
    void setCloseLog(std::function<void(int connection, const QString &why)> log);

    void recordLogin(const LoginRecord &login);
    void recordBatch(const QString &sql);
    void recordSettings(const QString &sql);
    void recordAttention();
    [[nodiscard]] QList<ConnectionRecord> connections() const;
    [[nodiscard]] QList<LoginRecord> logins() const;
    [[nodiscard]] QStringList batches() const;
    [[nodiscard]] QStringList settingBatches() const;
    [[nodiscard]] int attentions() const;
    void clearLog();

private:
    struct Account
    {
        QString password;
        QString defaultDatabase;
    };

    mutable std::mutex m_mutex;
    QHash<QString, Account> m_accounts;
    std::vector<std::unique_ptr<Database>> m_databases;
    Faults m_faults;
    Limits m_limits;
    std::function<void(int, const QString &)> m_closeLog;
    Encryption m_encryption = Encryption::Off;
    std::shared_ptr<const TlsContext> m_tls;
    int m_nextConnection = 0;
    QList<int> m_connectionIds;   // of the records below
    QList<ConnectionRecord> m_connections;
    QList<LoginRecord> m_logins;
    QStringList m_batches;
    QStringList m_settingBatches;
    int m_attentions = 0;
};

} // namespace tds
