#pragma once

#include "tdsserver/ResultSet.h"

#include <QStringList>

#include <optional>

namespace tds {

// A select of constants without FROM, as clients send to try a connection (select 1,
// select N'x' AS name, select -1.50, NULL): one row, typed as SQL Server types the
// constants (int or numeric(p,0) for whole numbers, numeric(p,s), varchar(n),
// nvarchar(n), int for NULL); a column without an alias has no name.
class LiteralSelect
{
public:
    // Empty when the batch (its tokens, see sqltext::tokens) is not such a select.
    [[nodiscard]] static std::optional<ResultSet> run(const QStringList &tokens);
};

} // namespace tds
