#include "frmMain/RunStatus.h"

namespace RunStatus {

QString replacingBrief(const QString &running, const QString &account)
{
    return running + QStringLiteral("\ngrid: %1, being replaced").arg(account);
}

QString replacingFull(const QString &running, const QString &account)
{
    return running + QStringLiteral(". Until it ends, the grid shows the last result, of %1.")
                         .arg(account);
}

} // namespace RunStatus
