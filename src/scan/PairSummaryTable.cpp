/*
 * Shows pair summaries as lines of a read-only grid. showPairs() sets the number of lines and has
 * showPair() fill each of them, while showPair() alone refreshes one line that already exists. The
 * cells hold finished text, so a changed summary shows up only once it is passed in again.
 */
#include "scan/PairSummaryTable.h"

#include "data/ValueText.h"
#include "scan/ScanText.h"
#include "widgets/GridKeys.h"

#include <QHeaderView>
#include <QScrollBar>

namespace {

// The header labels and the cells array follow this order, so a new column has to go in at the
// same place in all three; Columns is the count and stays last.
enum Column { Database, Module, Checked, Unbalanced, Transactions, Total, Time, State, Columns };

} // namespace

PairSummaryTable::PairSummaryTable(QWidget *parent)
    : QTableWidget(0, Columns, parent)
{
    setHorizontalHeaderLabels({QStringLiteral("Database"), QStringLiteral("Module"),
                               QStringLiteral("Accounts checked"),
                               QStringLiteral("With unbalanced transactions"),
                               QStringLiteral("Transactions"), QStringLiteral("Out of balance"),
                               QStringLiteral("Time"), QStringLiteral("State")});
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(true);
    setEditTriggers(NoEditTriggers);
    setWordWrap(false);
    GridKeys::attach(this);   // Tab leaves it, as it leaves the other grids
}

void PairSummaryTable::showPairs(const QList<PairSummary> &pairs)
{
    // The lines must exist before showPair() fills them, because setItem() does not add rows;
    // lines beyond the new count are dropped here.
    setRowCount(int(pairs.size()));
    for (int row = 0; row < pairs.size(); ++row)
        showPair(row, pairs[row]);
}

void PairSummaryTable::showPair(int row, const PairSummary &pair)
{
    // Figures stay blank instead of reading 0 where nothing was counted: a pair waiting, skipped,
    // or without its account list yet.
    const bool counted = pair.listed && pair.state != PairSummary::State::Skipped
                         && pair.state != PairSummary::State::Waiting;
    const QString cells[Columns] = {
        pair.database,
        pair.module,
        counted ? QStringLiteral("%1 of %2").arg(ValueText::count(pair.checked),
                                                 ValueText::count(pair.accounts))
                : QString(),
        counted ? ValueText::count(pair.unbalanced) : QString(),
        counted ? ValueText::count(pair.transactions) : QString(),
        counted ? ValueText::figure(pair.total) : QString(),
        pair.state == PairSummary::State::Waiting ? QString()
                                                  : ScanText::duration(pair.elapsedMs),
        pair.stateText(),
    };
    for (int column = 0; column < Columns; ++column) {
        auto *cell = new QTableWidgetItem(cells[column]);
        // Relies on the enum order: Checked to Total are the figures, and Time keeps the default
        // alignment.
        if (column >= Checked && column <= Total)
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cell->setToolTip(pair.message);
        // The table takes ownership of the item and deletes the one it replaces, so refreshing a
        // line leaks nothing.
        setItem(row, column, cell);
    }
    resizeColumnsToContents();
}

QSize PairSummaryTable::sizeHint() const
{
    // The frame counts twice, for the top and bottom edges.
    int height = 2 * frameWidth() + horizontalHeader()->sizeHint().height()
                 + rowCount() * verticalHeader()->defaultSectionSize();
    if (horizontalScrollBar()->isVisible())
        height += horizontalScrollBar()->sizeHint().height();
    return {QTableWidget::sizeHint().width(), height};
}
