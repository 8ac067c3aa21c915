#pragma once

#include "scan/PairSummary.h"
#include "workbook/SourceSheet.h"
#include "workbook/WorkbookSheet.h"

#include <QDateTime>
#include <QList>
#include <QString>

class QAbstractItemModel;
class ScanModel;

// What the scan window knows of a scan beyond its model.
struct ScanFacts
{
    QString server;
    QString database;
    QString module;
    QDateTime started;   // when Start was pressed; invalid before
    qint64 elapsedMs = 0;
    bool running = false;
};

// The scan as a workbook for the people who receive it.
namespace ScanReport {

// "All AR accounts": the sheet of every transaction found.
[[nodiscard]] QString detailSheetName(const QString &module);

// "Summary" of a check of one pair (the model's first): where and when the scan
// ran, how long it took, what it checked and found, whether it was stopped; then
// one row per account with unbalanced transactions (code, name, transactions, the
// sum of their differences' absolute values), the largest sum first.
[[nodiscard]] WorkbookSheet summary(const ScanFacts &facts, const ScanModel &model);

// "Summary" of a check of several pairs: where and when it ran, how long it took,
// whether it was stopped, and one row per pair (its figures, time, state and the
// server's word).
[[nodiscard]] WorkbookSheet pairSummary(const ScanFacts &facts,
                                        const QList<PairSummary> &pairs);

// Where the rows came from: the server, every pair's database and module (each
// once, in the pairs' order), the time the check started; no account.
[[nodiscard]] WorkbookSource source(const ScanFacts &facts, const QList<PairSummary> &pairs);

// The summary, then the transactions as grid (model, sorted) shows them: "All AR
// accounts" after one pair, "All accounts" after several; then "Source". The
// sheets read the models while the workbook is made.
[[nodiscard]] QList<WorkbookSheet> sheets(const ScanFacts &facts,
                                          const QList<PairSummary> &pairs,
                                          const ScanModel &model,
                                          const QAbstractItemModel &grid);

} // namespace ScanReport
