/*
 * Turns the facts and findings of a check into workbook sheets. sheets() picks the form by the
 * number of pairs: one pair gets a summary with a row per account that has findings, several get a
 * row per pair. Both summaries are built alike: figures on top, then column definitions, a row
 * count and a text callback that gives one cell at a time. The callbacks hold copies of the lists
 * they read, so they stay valid after the function that built them has returned.
 */
#include "scan/ScanReport.h"

#include "data/DecimalTotal.h"
#include "scan/ScanModel.h"
#include "scan/ScanText.h"
#include "workbook/ModelSheet.h"

#include <QMap>

#include <algorithm>

namespace ScanReport {

namespace {

// The sum takes absolute differences, so two transactions out by 5.00 and -5.00 count as 10.00 and
// do not cancel out.
struct AccountFinding
{
    int account = 0;   // its place in the list
    int transactions = 0;
    DecimalTotal outOfBalance;
};

// Cuts a leading minus off the text itself, so no number conversion can round it: "-12.50" gives
// "12.50". The result is a view into the caller's string, which must outlive it.
QStringView absolute(QStringView decimal)
{
    return decimal.startsWith(u'-') ? decimal.mid(1) : decimal;
}

// The order of the tests matters. A check that has not started or is still running can also have
// accounts left, so both are ruled out before a shortfall may mean "stopped". With 40 of 100
// checked and nothing running, the text is "yes, after 40 of 100 accounts".
QString stoppedText(const ScanFacts &facts, const ScanModel &model)
{
    const int accounts = int(model.accounts(0).size());
    const int checked = model.checked(0);
    if (!facts.started.isValid())
        return QStringLiteral("not started");
    if (facts.running)
        return QStringLiteral("still running: %1 of %2 accounts checked so far")
            .arg(checked)
            .arg(accounts);
    if (checked < accounts)
        return QStringLiteral("yes, after %1 of %2 accounts").arg(checked).arg(accounts);
    return QStringLiteral("no, every account was checked");
}

QString pairsStoppedText(const ScanFacts &facts, const QList<PairSummary> &pairs)
{
    if (!facts.started.isValid())
        return QStringLiteral("not started");
    // The first pair that still has work. Pairs are checked in order, so its distance from the
    // front is the number of pairs dealt with: Done, Skipped, Checking puts it at 2, shown as "2
    // of 3 pairs".
    const auto open = std::find_if(pairs.cbegin(), pairs.cend(), [](const PairSummary &pair) {
        return pair.state != PairSummary::State::Done
               && pair.state != PairSummary::State::Skipped;
    });
    if (facts.running)
        return QStringLiteral("still running: %1 of %2 pairs checked so far")
            .arg(open - pairs.cbegin())
            .arg(pairs.size());
    // Has to come before the last return, which reads through open and needs it to point at a
    // pair.
    if (open == pairs.cend())
        return QStringLiteral("no, every pair was checked");
    // One arg() call with all three texts fills the places in a single pass, so a percent sign in
    // a database name is not taken for a placeholder.
    return QStringLiteral("yes, in %1 after %2 of %3 accounts")
        .arg(open->name(), QString::number(open->checked), QString::number(open->accounts));
}

QString startedText(const ScanFacts &facts)
{
    return facts.started.isValid()
               ? facts.started.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
               : QString();
}

WorkbookFigure count(const QString &caption, qint64 number)
{
    return {caption, QString::number(number), ColumnType::Decimal, 0};
}

} // namespace

QString detailSheetName(const QString &module)
{
    return QStringLiteral("All %1 accounts").arg(module);
}

WorkbookSheet summary(const ScanFacts &facts, const ScanModel &model)
{
    const int difference = model.differenceColumn();
    // Without a difference column the index is negative: the scale falls back to 2, the
    // transactions are still counted and the sums stay at zero.
    const int scale = difference < 0 ? 2 : model.column(difference).scale;
    QMap<int, AccountFinding> byAccount;
    DecimalTotal outOfBalance(scale);
    for (int row = 0; row < model.rowCount(); ++row) {
        const int account = model.sortKey(row, 0).toInt();   // its place in the list
        auto found = byAccount.find(account);
        // The first row of an account makes its entry, so accounts without findings never get one.
        if (found == byAccount.end())
            found = byAccount.insert(account, {account, 0, DecimalTotal(scale)});
        ++found->transactions;
        if (difference >= 0) {
            const QString value = model.value(row, difference).toString();
            found->outOfBalance.add(absolute(value));
            outOfBalance.add(absolute(value));
        }
    }
    // The map hands its values over by key, which is the order of the account list. The stable
    // sort keeps that order between accounts with equal sums.
    QList<AccountFinding> findings = byAccount.values();
    std::stable_sort(findings.begin(), findings.end(),
                     [](const AccountFinding &a, const AccountFinding &b) {
                         return a.outOfBalance > b.outOfBalance;
                     });

    WorkbookSheet sheet;
    sheet.name = QStringLiteral("Summary");
    sheet.figures = {
        {QStringLiteral("Server"), facts.server},
        {QStringLiteral("Database"), facts.database},
        {QStringLiteral("Module"), facts.module},
        {QStringLiteral("Started"), startedText(facts), ColumnType::DateTime, 0},
        {QStringLiteral("Time taken"), ScanText::duration(facts.elapsedMs)},
        count(QStringLiteral("Accounts in the list"), model.accounts(0).size()),
        count(QStringLiteral("Accounts checked"), model.checked(0)),
        count(QStringLiteral("Accounts with unbalanced transactions"),
              model.unbalancedAccounts(0)),
        count(QStringLiteral("Unbalanced transactions"), model.transactions(0)),
        {QStringLiteral("Out-of-balance total"), outOfBalance.text(), ColumnType::Decimal,
         scale},
        {QStringLiteral("Stopped"), stoppedText(facts, model)},
    };
    // The order of these columns is the order of the cases in the callback below; a column added
    // or moved here needs the same change there.
    sheet.columns = {{QStringLiteral("Account")},
                     {QStringLiteral("Name")},
                     {QStringLiteral("Transactions"), ColumnType::Decimal, 0},
                     {QStringLiteral("Out-of-balance total"), ColumnType::Decimal, scale}};
    sheet.rows = int(findings.size());
    const QList<Account> &accounts = model.accounts(0);
    // Capturing by value copies the account list, although the name is a reference to the model's
    // own. The place stored in a finding stays a valid index into this copy even if the model gets
    // another list.
    sheet.text = [findings, accounts](int row, int column) {
        const AccountFinding &finding = findings.at(row);
        switch (column) {
        case 0:
            return accounts.at(finding.account).code;
        case 1:
            return accounts.at(finding.account).name;
        case 2:
            return QString::number(finding.transactions);
        default:
            return finding.outOfBalance.text();
        }
    };
    return sheet;
}

// Takes every figure from the pair summaries and needs no model, so skipped and failed pairs get a
// row like the others, with their state and message in the last two columns.
WorkbookSheet pairSummary(const ScanFacts &facts, const QList<PairSummary> &pairs)
{
    WorkbookSheet sheet;
    sheet.name = QStringLiteral("Summary");
    sheet.figures = {
        {QStringLiteral("Server"), facts.server},
        {QStringLiteral("Started"), startedText(facts), ColumnType::DateTime, 0},
        {QStringLiteral("Time taken"), ScanText::duration(facts.elapsedMs)},
        {QStringLiteral("Stopped"), pairsStoppedText(facts, pairs)},
    };
    const auto number = [](const QString &title) {
        return QueryColumn{title, ColumnType::Decimal, 0};
    };
    sheet.columns = {{QStringLiteral("Database")},
                     {QStringLiteral("Module")},
                     number(QStringLiteral("Accounts")),
                     number(QStringLiteral("Accounts checked")),
                     number(QStringLiteral("With unbalanced transactions")),
                     number(QStringLiteral("Unbalanced transactions")),
                     {QStringLiteral("Out-of-balance total"), ColumnType::Decimal, 2},
                     {QStringLiteral("Time taken")},
                     {QStringLiteral("State")},
                     {QStringLiteral("What the server said")}};
    sheet.rows = int(pairs.size());
    sheet.text = [pairs](int row, int column) {
        const PairSummary &pair = pairs.at(row);
        switch (column) {
        case 0:
            return pair.database;
        case 1:
            return pair.module;
        case 2:
            return QString::number(pair.accounts);
        case 3:
            return QString::number(pair.checked);
        case 4:
            return QString::number(pair.unbalanced);
        case 5:
            return QString::number(pair.transactions);
        case 6:
            return pair.total;
        case 7:
            return ScanText::duration(pair.elapsedMs);
        case 8:
            return pair.stateText();
        default:
            return pair.message;
        }
    };
    return sheet;
}

// The contains() tests keep the first appearance of each name: pairs (A, AR), (A, AP), (B, AR)
// give the databases A, B and the modules AR, AP.
WorkbookSource source(const ScanFacts &facts, const QList<PairSummary> &pairs)
{
    WorkbookSource found{facts.server, {}, {}, {}, facts.started};
    for (const PairSummary &pair : pairs) {
        if (!found.databases.contains(pair.database))
            found.databases.append(pair.database);
        if (!found.modules.contains(pair.module))
            found.modules.append(pair.module);
    }
    return found;
}

QList<WorkbookSheet> sheets(const ScanFacts &facts, const QList<PairSummary> &pairs,
                            const ScanModel &model, const QAbstractItemModel &grid)
{
    // The single form reads the model's first pair and the module in facts, so both must describe
    // the one pair in the list. An empty list takes the form for several pairs.
    if (pairs.size() == 1) {
        return {summary(facts, model), ModelSheet::of(detailSheetName(facts.module), grid),
                SourceSheet::of(source(facts, pairs))};
    }
    return {pairSummary(facts, pairs), ModelSheet::of(QStringLiteral("All accounts"), grid),
            SourceSheet::of(source(facts, pairs))};
}

} // namespace ScanReport
