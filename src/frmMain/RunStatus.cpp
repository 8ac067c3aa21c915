/*
 * Puts the stages of a statement into words, from running through cancelling to stopped, and keeps
 * no state.
 */
#include "frmMain/RunStatus.h"

#include "data/Cancellation.h"

namespace RunStatus {

ResultStatus::Text running(qint64 elapsedMs)
{
    // A negative time counts as zero. 65000 ms is 65 seconds and reads "1:05"; the minutes are not
    // padded and run on past 59.
    const qint64 seconds = qMax<qint64>(elapsedMs, 0) / 1000;
    const QString text = QStringLiteral("Running %1:%2 \u2014 Esc stops")
                             .arg(seconds / 60)
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return {text, text};
}

ResultStatus::Text cancelling()
{
    return {QStringLiteral("Cancelling\u2026"), QStringLiteral("Cancelling\u2026")};
}

ResultStatus::Text stopped(bool givenUp)
{
    // A confirmed stop takes the cancelled error's own message, so status and error read the same.
    if (!givenUp)
        return {Cancellation::error().message(), Cancellation::error().message()};
    return {QStringLiteral("Cancelled.\nConnection closed."),
            QStringLiteral("The statement was cancelled; the server did not confirm in time, "
                           "so the connection was closed.")};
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
