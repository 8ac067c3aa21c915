/*
 * Recognises one catalogue query by its exact text and answers it from the list of databases,
 * without any SQL engine. The flag that matches sets is the one to pass to run.
 */
#include "tdsserver/DatabaseList.h"

#include <algorithm>

namespace tds {

// Expects lower-case text with single spaces. The flag is written only when the head fits.
bool DatabaseList::matches(const QString &normalisedSql, bool *userOnly)
{
    static const QString head = QStringLiteral(
        "select name from master.sys.sysdatabases "
        "where databasepropertyex(name, 'status') = 'online' ");
    static const QString userOnlyPart = QStringLiteral("and dbid > 4 ");
    static const QString tail = QStringLiteral("order by name");
    if (!normalisedSql.startsWith(head))
        return false;
    QStringView rest = QStringView(normalisedSql).mid(head.size());
    *userOnly = rest.startsWith(userOnlyPart);
    if (*userOnly)
        rest = rest.mid(userOnlyPart.size());
    // Any other condition or order makes the batch fall through to the other recognisers.
    return rest == tail;
}

Answer DatabaseList::run(const QList<DatabaseInfo> &catalogue, bool userOnly)
{
    QStringList names;
    for (const DatabaseInfo &db : catalogue) {
        // SQL Server gives ids 1 to 4 to its system databases, so 5 is the first user database.
        if (db.state == DatabaseState::Online && (!userOnly || db.id > 4))
            names.append(db.name);
    }
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        // Names that differ only in case compare equal and keep their catalogue order.
        return a.toCaseFolded() < b.toCaseFolded();
    });
    ResultSet rows;
    rows.addColumn(Column{QStringLiteral("name"), SqlType::NVarChar, 128, 0, 0, true});
    for (const QString &name : names) {
        rows.putNVarChar(name);
        rows.endRow();
    }
    return rows;
}

} // namespace tds
