/*
 * Checks accounts in blocks: checkFrom() takes the size of each from the pace, and checkBlock()
 * sends it as one batch and collects the rows. Results carry no account here and are matched by
 * position, so an answer with too many or too few results is an error.
 */
#include "scan/ScanRunner.h"

#include "data/Batch.h"
#include "data/DatabaseError.h"
#include "scan/BlockPace.h"
#include "scan/ScanBatch.h"

#include <QElapsedTimer>
#include <QScopeGuard>

namespace ScanRunner {

ScanBlock checkBlock(Query &q, Cancellation &cancellation, const QList<Account> &accounts,
                     int first, int count, const QString &module)
{
    const QStringList lines = ScanBatch::lines(accounts.mid(first, count), module);
    q.clearSql();
    for (const QString &line : lines)
        q.addLine(line);
    // The text of a large block is megabytes: it is not kept until the next one.
    const auto forget = qScopeGuard([&q] { q.clearSql(); });

    ScanBlock block{first, count, {}, {}};
    int answered = 0;
    const auto unexpected = [&] {
        return DatabaseError(QStringLiteral("The server answered %1 statements for the %2"
                                            " accounts of the batch.")
                                 .arg(answered)
                                 .arg(count));
    };
    q.runEach(cancellation, [&](BatchResult &result) {
        // Tested before the result is read, so a surplus one cannot be booked to an account
        // outside the block.
        if (answered == count)
            throw unexpected();
        if (block.columns.isEmpty())
            block.columns = result.columns;
        // Values are held by column, so the length of the first column is the number of rows.
        const qsizetype rows = result.values.empty() ? 0 : result.values.front().size();
        for (qsizetype row = 0; row < rows; ++row) {
            ScanRow &scanRow = block.rows.emplace_back();
            // In a block starting at 200, the third result belongs to account 202. A result
            // without rows still counts as an answer, which keeps the later ones in step.
            scanRow.account = first + answered;
            scanRow.values.reserve(result.values.size());
            for (const ColumnValues &column : result.values)
                scanRow.values.append(column.value(row));
        }
        ++answered;
    });
    if (answered != count)
        throw unexpected();
    return block;
}

void checkFrom(Query &q, Cancellation &cancellation, const QList<Account> &accounts,
               const QString &module, Progress &progress, BlockPace &pace,
               const std::function<void(const ScanBlock &)> &checked)
{
    while (progress.first < accounts.size()) {
        // The last block is cut to what is left.
        progress.count = std::min<int>(pace.nextSize(), int(accounts.size()) - progress.first);
        QElapsedTimer timer;
        timer.start();
        const ScanBlock block =
            checkBlock(q, cancellation, accounts, progress.first, progress.count, module);
        pace.addBlock(progress.count, timer.nsecsElapsed() / 1e6);
        checked(block);
        // Moves on only after the block was handed over, so an exception leaves progress on the
        // block that failed.
        progress.first += progress.count;
    }
    progress.count = 0;
}

} // namespace ScanRunner
