#pragma once

#include "tdsserver/ResultSet.h"
#include "tdsserver/SqlError.h"
#include "tdsserver/TdsTokens.h"

#include <variant>

namespace tds {

// What a statement gives: rows, or an error.
using Answer = std::variant<ResultSet, SqlError>;

// An error is the failure of the statement the answer stands for (a select unless said).
[[nodiscard]] inline TdsReply replyFor(const Answer &answer,
                                       tokens::Command command = tokens::Select)
{
    if (const auto *error = std::get_if<SqlError>(&answer))
        return TdsReply{tokens::errorReply(*error, command), {}};
    return std::get<ResultSet>(answer).reply();
}

[[nodiscard]] inline SqlError syntaxError(const QString &near)
{
    return SqlError{102, 15, QStringLiteral("Incorrect syntax near '%1'.").arg(near)};
}

[[nodiscard]] inline SqlError invalidObject(const QString &name)
{
    return SqlError{208, 16, QStringLiteral("Invalid object name '%1'.").arg(name)};
}

} // namespace tds
