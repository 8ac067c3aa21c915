#include "frmMain/RunStatus.h"

namespace RunStatus {

QString running(qint64 elapsedMs)
{
    const qint64 seconds = qMax<qint64>(elapsedMs, 0) / 1000;
    return QStringLiteral("Running %1:%2 \u2014 Esc stops")
        .arg(seconds / 60)
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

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
