/*
 * Finds or opens the window for an account on a database and brings it to the front with the
 * wanted transaction selected. Windows delete themselves on closing, so m_open holds guarded
 * pointers that turn null by themselves.
 */
#include "allocations/AllocationsWindows.h"

#include "allocations/AllocationsWindow.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"

AllocationsWindows::AllocationsWindows(QWidget *parent,
                                       std::function<QString()> connectionString)
    : QObject(parent)
    , m_parent(parent)
    , m_connectionString(std::move(connectionString))
{
}

AllocationsWindow *AllocationsWindows::show(const Account &account,
                                            std::optional<qint64> iFromRecID,
                                            const QString &database)
{
    // Needed even when a window is open, because without a named database the id takes its
    // database from this string.
    const QString connectionString =
        database.isEmpty() ? m_connectionString()
                           : Connection::withDatabase(m_connectionString(), database);
    const QString id = (database.isEmpty()
                            ? ConnectionString::paramValue(
                                  ConnectionString::accept(connectionString),
                                  ConnectionKeys::database)
                            : database)
                       + u'\n' + account.module + u' ' + account.key;
    // A closed window reads as null here, and the new one then replaces it under the same id.
    AllocationsWindow *window = m_open.value(id);
    if (!window) {
        window = new AllocationsWindow(connectionString, account, m_parent);
        m_open.insert(id, window);
    }
    window->selectTransaction(iFromRecID);
    window->showNormal();
    window->raise();
    window->activateWindow();
    return window;
}
