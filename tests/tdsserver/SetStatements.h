#pragma once

#include "tdsserver/TdsReply.h"

#include <QStringList>

#include <optional>

namespace tds {

// SET statements, which clients send after their login (SET NOCOUNT ON, SET TEXTSIZE
// 2147483647, SET TRANSACTION ISOLATION LEVEL READ COMMITTED, ...). They change
// nothing here; each is answered with a DONE for its command, as SQL Server does.
class SetStatements
{
public:
    // The reply to a batch (its tokens, see sqltext::tokens) made only of SET
    // statements; empty for any other batch.
    [[nodiscard]] static std::optional<TdsReply> reply(const QStringList &tokens);
};

} // namespace tds
