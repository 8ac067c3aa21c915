/*
 * Answers the SET statements that open a batch and hands the remaining text to a callback.
 * leadingSets() parses without side effects; reply() then applies the text size, writes one DONE
 * per statement and joins the callback's reply to them. If one leading SET isn't of the simple
 * form, the whole batch is left to the caller with no setting changed.
 */
#include "tdsserver/SetStatements.h"

#include "tdsserver/SessionSettings.h"
#include "tdsserver/SqlText.h"
#include "tdsserver/TdsTokens.h"

namespace tds {

namespace {

bool isKeyword(const QString &token, QLatin1StringView word)
{
    return token.compare(word, Qt::CaseInsensitive) == 0;
}

// Words a SET statement's option and value never are: they start another statement.
bool startsStatement(const QString &token)
{
    static const QLatin1StringView words[] = {
        QLatin1StringView("select"), QLatin1StringView("insert"), QLatin1StringView("update"),
        QLatin1StringView("delete"), QLatin1StringView("merge"),  QLatin1StringView("exec"),
        QLatin1StringView("execute"), QLatin1StringView("declare"), QLatin1StringView("with"),
        QLatin1StringView("if"),     QLatin1StringView("begin"),  QLatin1StringView("use"),
        QLatin1StringView("create"), QLatin1StringView("drop"),   QLatin1StringView("alter"),
        QLatin1StringView("truncate"), QLatin1StringView("while"), QLatin1StringView("print")};
    for (const QLatin1StringView word : words) {
        if (isKeyword(token, word))
            return true;
    }
    return false;
}

// An option and its value: names, numbers and commas (SET ANSI_NULLS, ANSI_PADDING ON).
bool isSetBody(const QStringList &words)
{
    // The option must start like a name, so "SET @x = 1" is refused at "@x".
    if (words.size() < 2 || !sqltext::isName(words.first()))
        return false;
    for (const QString &word : words) {
        bool number = false;
        word.toLongLong(&number);
        if (!(sqltext::isName(word) || number || word == u","))
            return false;
    }
    return true;
}

// The end of a statement: a semicolon, the next SET, or a word that starts another one.
bool endsStatement(const QString &token)
{
    return token == u";" || isKeyword(token, QLatin1StringView("set")) || startsStatement(token);
}

// The SET statements at the start of a batch: their DONEs' commands, the text size
// one sets (the last), and where the statement after them starts (-1: none follows).
struct Leading
{
    QList<tokens::Command> commands;
    std::optional<qint64> textSize;
    qsizetype rest = -1;
};

std::optional<Leading> leadingSets(const QString &sql)
{
    QList<qsizetype> starts;
    // words and starts run in parallel, which lets a word index be turned back into an offset in
    // sql.
    const QStringList words = sqltext::tokens(sql, &starts);
    Leading sets;
    qsizetype i = 0;
    for (;;) {
        while (i < words.size() && words[i] == u";")
            ++i;
        if (i == words.size() || !isKeyword(words[i], QLatin1StringView("set")))
            break;
        QStringList body;
        // No semicolon is needed: in "SET NOCOUNT ON SELECT 1" the body stops at SELECT.
        for (++i; i < words.size() && !endsStatement(words[i]); ++i)
            body.append(words[i]);
        if (!isSetBody(body))
            return std::nullopt;
        if (body.size() == 2 && isKeyword(body.first(), QLatin1StringView("textsize")))
            sets.textSize = body.last().toLongLong();
        // Only a last word OFF counts as off; values such as "TEXTSIZE 4096" give SetOn.
        sets.commands.append(isKeyword(body.last(), QLatin1StringView("off")) ? tokens::SetOff
                                                                             : tokens::SetOn);
    }
    if (sets.commands.isEmpty())
        return std::nullopt;
    // For "SET NOCOUNT ON SELECT 1" this is 15, the offset of SELECT. Trailing semicolons alone
    // were skipped above and leave -1.
    if (i < words.size())
        sets.rest = starts[i];
    return sets;
}

} // namespace

bool SetStatements::onlySettings(const QString &sql)
{
    const auto sets = leadingSets(sql);
    // Parses only; the settings don't change until reply() runs.
    return sets && sets->rest < 0;
}

std::optional<TdsReply> SetStatements::reply(
    const QString &sql, const std::function<TdsReply(const QString &rest)> &answerRest)
{
    const auto sets = leadingSets(sql);
    if (!sets)
        return std::nullopt;
    // Must come before answerRest(), so that the rest of the batch is answered with the new size.
    if (sets->textSize)
        settings::setTextSize(*sets->textSize);
    const bool more = sets->rest >= 0;
    TdsReply reply;
    for (qsizetype c = 0; c < sets->commands.size(); ++c) {
        // Only the last DONE of the whole reply may be final. With text still to answer, every
        // DONE here announces more.
        tokens::appendDone(reply.tokens,
                           more || c + 1 < sets->commands.size() ? tokens::DoneMore
                                                                 : tokens::DoneFinal,
                           sets->commands[c]);
    }
    if (!more)
        return reply;
    const TdsReply rest = answerRest(sql.mid(sets->rest));
    // The cuts are offsets into rest.tokens, so they shift by the DONEs in front: after 26 bytes a
    // cut at 10 becomes 36. This has to precede the append, which changes the size added.
    for (const qsizetype cut : rest.cuts)
        reply.cuts.push_back(reply.tokens.size() + cut);
    reply.tokens += rest.tokens;
    return reply;
}

} // namespace tds
