/*
 * Recognises a batch that is a single USE statement and builds the server's answer to it. target()
 * yields the name, or none when the batch is something else; reply() takes the database found for
 * that name, null if there was none.
 */
#include "tdsserver/UseStatement.h"

#include "tdsserver/Database.h"
#include "tdsserver/TdsTokens.h"

namespace tds::usestatement {

std::optional<QString> target(const QString &sql)
{
    const QString text = sql.trimmed();
    // The trim above makes a lone "use " three characters long, so it ends here before at(3) is
    // read.
    if (text.size() < 4 || text.left(3).compare(u"use", Qt::CaseInsensitive) != 0
        || !text.at(3).isSpace())
        return std::nullopt;
    const QString rest = text.mid(4).trimmed();
    if (!rest.startsWith(u'[')) {
        // A blank, semicolon or closing bracket inside means more than one bare name: "USE a;"
        // gives none.
        const bool bare = !rest.isEmpty()
                          && std::none_of(rest.cbegin(), rest.cend(), [](QChar c) {
                                 return c.isSpace() || c == u';' || c == u']';
                             });
        return bare ? std::optional<QString>(rest) : std::nullopt;
    }
    QString name;
    for (qsizetype i = 1; i < rest.size(); ++i) {
        if (rest.at(i) != u']') {
            name += rest.at(i);
        } else if (i + 1 < rest.size() && rest.at(i + 1) == u']') {
            name += u']';
            ++i;
        } else {
            // A single closing bracket must end the text: "[a]]b]" gives "a]b", but "[a] x" gives
            // none.
            return i + 1 == rest.size() ? std::optional<QString>(name) : std::nullopt;
        }
    }
    return std::nullopt;   // no closing bracket
}

QByteArray reply(const Database *database, const QString &requested, const QString &current)
{
    using namespace tokens;
    // Only the requested name can be shown here; the later messages use the database's own.
    if (!database) {
        return errorReply({911, 16,
                           QStringLiteral("Database '%1' does not exist. Make sure that the "
                                          "name is entered correctly.")
                               .arg(requested)},
                          NoStatement);
    }
    if (database->state() != DatabaseState::Online) {
        return errorReply({942, 14,
                           QStringLiteral("Database '%1' cannot be opened because it is "
                                          "offline.")
                               .arg(database->name())},
                          NoStatement);
    }
    QByteArray out;
    appendEnvChange(out, 1, database->name(), current);
    appendInfo(out, 5701, 2,
               QStringLiteral("Changed database context to '%1'.").arg(database->name()));
    appendDone(out, 0, NoStatement);
    return out;
}

} // namespace tds::usestatement
