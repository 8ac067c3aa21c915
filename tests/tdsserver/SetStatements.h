#pragma once

#include "tdsserver/TdsReply.h"

#include <QString>

#include <functional>
#include <optional>

namespace tds {

// SET statements, which clients send after their login or in front of a statement
// (SET NOCOUNT ON, SET TEXTSIZE 2147483647, SET TRANSACTION ISOLATION LEVEL READ
// COMMITTED, ...). SET TEXTSIZE changes the settings in force (SessionSettings), the
// others change nothing here; each is answered with a DONE for its command, as SQL
// Server does, and the statements after them as usual.
class SetStatements
{
public:
    // The reply to a batch that starts with SET statements: their DONEs, then what
    // answerRest gives for the text after them, if any. Empty for any other batch.
    // Whether the batch is SET statements and nothing else, as drivers send after a
    // login.
    [[nodiscard]] static bool onlySettings(const QString &sql);
    [[nodiscard]] static std::optional<TdsReply> reply(
        const QString &sql, const std::function<TdsReply(const QString &rest)> &answerRest);
};

} // namespace tds
