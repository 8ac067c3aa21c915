#pragma once

#include "tdsserver/DatabaseList.h"
#include "tdsserver/TdsReply.h"

#include <QList>
#include <QString>

namespace tds {

class Database;

// The reply to one SQL batch: the database list, the discrepancy query (one
// result per account in its batched form), a plain select (the account list
// among them), a select of constants, SET statements (alone or in front of any of
// these), or an error naming what was not understood (102
// syntax, 208 object, 2812 procedure). Replies from a database's data are kept
// and sent again for the same text until the data changes, unless reuse is off.
class BatchAnswer
{
public:
    [[nodiscard]] static TdsReply reply(const QString &sql, Database &current,
                                        const QList<DatabaseInfo> &catalogue,
                                        bool reuse);
};

} // namespace tds
