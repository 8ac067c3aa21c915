#pragma once

#include "tdsserver/Answer.h"

#include <QStringList>

#include <optional>

struct sqlite3;

namespace tds {

// The posted transactions statement: every column of PostAR for the keys listed,
// ordered by AutoIdx:
//   SELECT pr.* / FROM dbo.PostAR pr / WHERE pr.AutoIdx IN (<keys>) / ORDER BY pr.AutoIdx;
// Keys must be integer literals. A real server takes more than 1,000 of them;
// this one refuses more, so that a client that does not split its keys is seen.
class PostedRows
{
public:
    // The answer when tokens are that statement; nothing for any other.
    [[nodiscard]] static std::optional<Answer> answer(sqlite3 *db, const QStringList &tokens);
};

} // namespace tds
