#pragma once

#include "data/OdbcHandle.h"

#include <QStringList>

#include <memory>
#include <utility>

#include "data/OdbcApi.h"

// One live link to the server: a connected ODBC connection handle, disconnected
// and freed when its last owner lets go of it. A Connection shares its link with
// the run that uses it, so a run left behind on another thread keeps the link
// until it ends.
class Link
{
public:
    // Connects with a parameter list ("key=value" lines), waiting at most
    // loginTimeoutSeconds for the server; then makes the list's CurrentCatalog the
    // current database, if it names one. Throws DatabaseError.
    [[nodiscard]] static std::shared_ptr<Link> open(const QStringList &params,
                                                    int loginTimeoutSeconds);

    explicit Link(OdbcHandle dbc) : m_dbc(std::move(dbc)) {}
    ~Link();
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;

    [[nodiscard]] SQLHDBC handle() const { return m_dbc.get(); }

    // Makes the database the current one (SQL_ATTR_CURRENT_CATALOG). Throws
    // DatabaseError with the server's reason.
    void setCurrentCatalog(const QString &database);

    // The driver found the link dead (FreeTDS reports a drop during a fetch with
    // SQLSTATE 01000, "Unexpected EOF from the server").
    [[nodiscard]] bool dead() const;

private:
    OdbcHandle m_dbc;
};
