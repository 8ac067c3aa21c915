/*
 * Answers one batch by trying recognisers in a fixed order: leading SET statements, the database
 * list, an empty batch, a select of constants, and then, under the database's mutex, the
 * discrepancy query, a general select or an error. SET handling gets a callback that runs the rest
 * of the text through reply again. Only the answers worked out under the mutex pass through the
 * database's reply cache; the earlier ones need no table data.
 */
#include "tdsserver/BatchAnswer.h"

#include "tdsserver/Database.h"
#include "tdsserver/DiscrepancyOracle.h"
#include "tdsserver/GenericSelect.h"
#include "tdsserver/LiteralSelect.h"
#include "tdsserver/SessionSettings.h"
#include "tdsserver/SetStatements.h"
#include "tdsserver/SqlText.h"

namespace tds {

// Words that begin a statement this server does not run. They give error 102, while another bare
// name is taken for a procedure call.
static const QStringList &keywords()
{
    static const QStringList words = {
        QStringLiteral("alter"),  QStringLiteral("begin"),    QStringLiteral("commit"),
        QStringLiteral("create"), QStringLiteral("declare"),  QStringLiteral("delete"),
        QStringLiteral("drop"),   QStringLiteral("if"),       QStringLiteral("insert"),
        QStringLiteral("merge"),  QStringLiteral("rollback"), QStringLiteral("set"),
        QStringLiteral("truncate"), QStringLiteral("update"), QStringLiteral("use"),
        QStringLiteral("with"),   QStringLiteral("while")};
    return words;
}

static Answer otherStatement(const QStringList &tokens)
{
    const QString first = tokens.first().toLower();
    if (first == u"exec" || first == u"execute") {
        if (tokens.size() < 2)
            return syntaxError(tokens.first());
        return SqlError{2812, 16, QStringLiteral("Could not find stored procedure '%1'.")
                                      .arg(sqltext::unquotedName(tokens[1]))};
    }
    // The first word of a batch may name a procedure without EXEC, so "foo 1" gives 2812 for foo,
    // while "update" or a number gives 102.
    if (keywords().contains(first) || !sqltext::isName(tokens.first()))
        return syntaxError(tokens.first());
    return SqlError{2812, 16, QStringLiteral("Could not find stored procedure '%1'.")
                                  .arg(sqltext::unquotedName(tokens.first()))};
}

// The replies of a batch's statements one after another; every DONE but the last
// says that more follows. Cuts stay at row ends, so a row limit counts the rows
// of the whole batch.
static TdsReply replyFor(const QList<Answer> &answers)
{
    TdsReply reply;
    for (const Answer &answer : answers) {
        if (!reply.tokens.isEmpty()) {
            // The DONE token that ends the stream so far: status after the token byte.
            const qsizetype status = reply.tokens.size() - 12;
            // A DONE token has 13 bytes: the token, two of status, two of command and eight of row
            // count. Size minus 12 is thus the low status byte, and the OR keeps the flags already
            // set there.
            reply.tokens[status] = char(reply.tokens[status] | tokens::DoneMore);
        }
        const TdsReply part = tds::replyFor(answer);
        const qsizetype base = reply.tokens.size();
        // The first answer keeps all its cuts; later ones leave out their first. The others move
        // by base, so a cut at 40 behind 100 bytes becomes 140.
        for (size_t i = base == 0 ? 0 : 1; i < part.cuts.size(); ++i)
            reply.cuts.push_back(base + part.cuts[i]);
        reply.tokens += part.tokens;
    }
    return reply;
}

TdsReply BatchAnswer::reply(const QString &sql, Database &current,
                            const QList<DatabaseInfo> &catalogue, bool reuse)
{
    const auto answerRest = [&](const QString &rest) {
        return reply(rest, current, catalogue, reuse);
    };
    // This must stay ahead of the lock below: the callback enters reply again, and a std::mutex
    // cannot be locked twice by one thread.
    if (auto set = SetStatements::reply(sql, answerRest))
        return *set;
    const QString normalised = sqltext::normalised(sql);
    bool userOnly = false;
    if (DatabaseList::matches(normalised, &userOnly))
        return replyFor(DatabaseList::run(catalogue, userOnly));

    const QStringList words = sqltext::tokens(sql);
    if (words.isEmpty()) {
        TdsReply empty;
        tokens::appendDone(empty.tokens, tokens::DoneFinal, tokens::NoStatement);
        return empty;
    }
    if (auto literal = LiteralSelect::run(words))
        return literal->reply();
    // Held from the cache lookup to the store, so the data cannot change between computing a reply
    // and tagging it with its version.
    std::lock_guard lock(current.mutex());
    // The same text gives other values under another text size.
    const QString cacheKey = QString::number(settings::current().textSize) + u'\n' + sql;
    if (auto cached = reuse ? current.cachedReply(cacheKey) : std::nullopt)
        return *cached;
    TdsReply reply;
    if (DiscrepancyOracle::matches(normalised))
        reply = replyFor(DiscrepancyOracle::run(current.handle(), sql));
    else if (words.first().compare(u"select", Qt::CaseInsensitive) == 0)
        reply = replyFor(GenericSelect::run(current.handle(), words));
    else
        reply = replyFor(otherStatement(words), tokens::NoStatement);
    // Error replies are kept too; creating the object they miss changes the data version and so
    // retires them.
    if (reuse)
        current.cacheReply(cacheKey, reply);
    return reply;
}

} // namespace tds
