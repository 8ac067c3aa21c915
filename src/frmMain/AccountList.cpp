#include "frmMain/AccountList.h"

#include "data/Query.h"

namespace AccountList {

QStringList sqlLines(int moduleIndex)
{
    return {QStringLiteral("select dclink,account,name"),
            moduleIndex == 0 ? QStringLiteral("From Client") : QStringLiteral("From Vendor"),
            QStringLiteral("Order by Account")};
}

void load(Query &q, int moduleIndex)
{
    q.clearSql();
    for (const QString &line : sqlLines(moduleIndex))
        q.addLine(line);
}

} // namespace AccountList
