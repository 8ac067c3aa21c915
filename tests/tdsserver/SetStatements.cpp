#include "tdsserver/SetStatements.h"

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
    if (words.size() < 2 || !sqltext::isName(words.first()))
        return false;
    for (const QString &word : words) {
        bool number = false;
        word.toLongLong(&number);
        if (!(sqltext::isName(word) || number || word == u",") || startsStatement(word))
            return false;
    }
    return true;
}

} // namespace

std::optional<TdsReply> SetStatements::reply(const QStringList &tokens)
{
    QList<QStringList> statements;
    for (const QString &token : tokens) {
        if (token == u";")
            continue;
        if (isKeyword(token, QLatin1StringView("set")))
            statements.append(QStringList());
        else if (statements.isEmpty())
            return std::nullopt;
        else
            statements.last().append(token);
    }
    if (statements.isEmpty())
        return std::nullopt;
    TdsReply reply;
    for (qsizetype i = 0; i < statements.size(); ++i) {
        if (!isSetBody(statements[i]))
            return std::nullopt;
        const bool off = isKeyword(statements[i].last(), QLatin1StringView("off"));
        tokens::appendDone(reply.tokens,
                           i + 1 < statements.size() ? tokens::DoneMore : tokens::DoneFinal,
                           off ? tokens::SetOff : tokens::SetOn);
    }
    return reply;
}

} // namespace tds
