/*
 * Shows one account's unbalanced transactions and, below them, the allocation rows of the selected
 * one. The constructor starts a read, and F5 or the button starts another; stateChanged() reports
 * its progress, and take() receives the answer, builds the tables and picks a row. Each change of
 * the current row leads to showTransaction(), which fills the lower half from the answer kept in
 * m_found. Row i of the upper grid, m_transactionRows[i] and m_findings[i] belong together, so
 * they are replaced together.
 */
#include "allocations/AllocationsWindow.h"

#include "allocations/AllocationsText.h"
#include "allocations/ResultTableModel.h"
#include "allocations/TransactionFindings.h"
#include "data/ConnectionString.h"
#include "data/DatabaseError.h"
#include "frmMain/ExportFileName.h"
#include "frmMain/ExportSource.h"
#include "widgets/CutCellToolTips.h"
#include "widgets/GridActions.h"
#include "widgets/PlainText.h"
#include "widgets/StopOrClose.h"
#include "widgets/WindowSetup.h"
#include "workbook/ModelSheet.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

using WindowSetup::named;

namespace {

// The transactions grid's column of findings: first after the key.
constexpr int findingColumn = 1;

// The view does not own its model: the models are children of the window. setModel() also creates
// the selection model, so a connection to selectionModel() has to come after this call.
QTableView *grid(QWidget *parent, QAbstractItemModel *model, const char *name)
{
    auto *view = named(new QTableView(parent), name);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->setWordWrap(false);
    return view;
}

} // namespace

AllocationsWindow::AllocationsWindow(const QString &connectionString,
                                     const Account &account, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_account(account)
    , m_session(new AllocationsSession(connectionString, account.key, account.module, this))
    , m_transactions(new ResultTableModel(this))
    , m_allocations(new ResultTableModel(this))
    , m_allAllocations(new ResultTableModel(this))
    , m_posted(new ResultTableModel(this))
{
    setObjectName(QStringLiteral("formAllocations"));
    // Closing deletes the window, and that empties the QPointer by which AllocationsWindows knows
    // it.
    setAttribute(Qt::WA_DeleteOnClose);
    WindowSetup::useWindowFont(this);
    const QStringList params = ConnectionString::accept(connectionString);
    m_database = ConnectionString::paramValue(params, ConnectionKeys::database);
    m_source = ExportSource::ofAccount(params, account, {});
    setWindowTitle(
        PlainText::windowTitle(AllocationsText::windowTitle(account, m_database)));
    // The controls come before the connections because stateChanged() and take() write to them,
    // and start() comes last so that its first state change already finds a listener.
    createControls();
    connect(m_session, &AllocationsSession::stateChanged, this,
            &AllocationsWindow::stateChanged);
    connect(m_session, &AllocationsSession::found, this, &AllocationsWindow::take);
    WindowSetup::fitToScreen(this, {1000, 640});
    m_session->start();
}

void AllocationsWindow::createControls()
{
    lblStatus = named(new QLabel(this), "lblStatus");
    // Plain text keeps Qt from reading markup into account names, server messages or findings: a
    // name holding <b> appears as it is.
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setWordWrap(true);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnRefresh = named(new QPushButton(QStringLiteral("&Read again"), this), "btnRefresh");
    btnRefresh->setToolTip(QStringLiteral("Reads the allocations again (F5)"));

    grdTransactions = grid(this, m_transactions, "grdTransactions");
    grdTransactions->setSelectionMode(QAbstractItemView::SingleSelection);
    grdAllocations = grid(this, m_allocations, "grdAllocations");
    CutCellToolTips::attach(grdTransactions);
    lblFindings = named(new QLabel(this), "lblFindings");
    lblFindings->setTextFormat(Qt::PlainText);
    lblFindings->setWordWrap(true);
    lblFindings->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblAllocations = named(new QLabel(this), "lblAllocations");
    lblAllocations->setTextFormat(Qt::PlainText);
    // Both grids offer the same four sheets. The models are read when the function is called, so a
    // workbook holds the latest answer, with the allocation rows of all transactions and not just
    // those of the selected one.
    const auto sheets = [this] {
        return QList{ModelSheet::of(QStringLiteral("Transactions"), *m_transactions),
                     ModelSheet::of(QStringLiteral("Allocation rows"), *m_allAllocations),
                     ModelSheet::of(QStringLiteral("Posted rows"), *m_posted),
                     SourceSheet::of(m_source)};
    };
    GridActions::attach(grdTransactions, [this] {
        return exportName({}, QStringLiteral("transactions"));
    })->setWorkbookSheets(sheets);
    GridActions::attach(grdAllocations, [this] {
        // No current row gives -1, and the name then goes without a transaction. Any other row is
        // used as an index into m_transactionRows, which has one entry per grid row.
        const int row = grdTransactions->currentIndex().row();
        return exportName(row < 0 ? QString() : QString::number(m_transactionRows.at(row).key),
                          QStringLiteral("allocations"));
    })->setWorkbookSheets(sheets);

    auto *top = new QHBoxLayout;
    top->addWidget(lblStatus, 1);
    top->addWidget(btnRefresh, 0, Qt::AlignTop);
    auto *lower = new QWidget(this);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(lblFindings);
    lowerLayout->addWidget(lblAllocations);
    lowerLayout->addWidget(grdAllocations, 1);
    auto *splitter = named(new QSplitter(Qt::Vertical, this), "splitter");
    splitter->addWidget(grdTransactions);
    splitter->addWidget(lower);
    splitter->setChildrenCollapsible(false);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);

    connect(btnRefresh, &QPushButton::clicked, this, &AllocationsWindow::btnRefreshClick);
    // showTransaction() takes no arguments and asks the grid for its current row, so take() can
    // call it directly as well.
    connect(grdTransactions->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &AllocationsWindow::showTransaction);
    StopOrClose::attach(this, m_session);
    auto *again = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(again, &QShortcut::activated, this, &AllocationsWindow::btnRefreshClick);
    QWidget::setTabOrder(grdTransactions, grdAllocations);
    QWidget::setTabOrder(grdAllocations, btnRefresh);
    grdTransactions->setFocus();
}

void AllocationsWindow::selectTransaction(std::optional<qint64> iFromRecID)
{
    // The wish is kept after it is met, so a later F5 returns to this transaction. While a run is
    // under way the old rows are about to be replaced, so the selection is left to take().
    m_wanted = iFromRecID;
    if (!running())
        selectWanted();
}

// What is shown was checked when it came: its keys are whole numbers.
void AllocationsWindow::selectWanted()
{
    // With no rows, m_found may lack the columns that indexFor() insists on, and it would throw
    // outside any handler here.
    if (m_transactionRows.isEmpty())
        return;
    const int row = AllocationsTables::indexFor(m_found, m_transactionRows, m_wanted);
    // When the wanted transaction is no longer in the answer, the selection stays as it is.
    if (row >= 0)
        grdTransactions->selectRow(row);
}

void AllocationsWindow::btnRefreshClick()
{
    // The F5 shortcut stays active while the button is disabled; a second start is harmless
    // because start() ignores it during a run.
    m_session->start();
}

void AllocationsWindow::stateChanged(Session::State state)
{
    using State = Session::State;
    btnRefresh->setEnabled(!running());
    if (running())
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    switch (state) {
    case State::Running:
        lblStatus->setText(AllocationsText::reading(m_account));
        break;
    case State::Stopping:
        lblStatus->setText(QStringLiteral("Stopping…"));
        break;
    case State::Stopped:
        lblStatus->setText(AllocationsText::stopped(m_session->message()));
        break;
    case State::Failed:
        lblStatus->setText(AllocationsText::failed(m_session->message()));
        break;
    // Finished leaves the label alone because found() comes before it: take() has by then written
    // the totals, or the reason the answer could not be used.
    case State::Idle:
    case State::Finished:
        break;
    }
}

void AllocationsWindow::take(const AllocationsFound &found)
{
    m_source.checkedAt = QDateTime::currentDateTime();
    try {
        const auto transactions = AllocationsTables::transactions(found.allocations);
        const QList<QStringList> findings = TransactionFindings::of(found, transactions);
        // summary() converts both keys of every grouped row, so a bad key throws here, inside the
        // try. indexFor() and allocationsOf() run later on the same rows without a handler and
        // rely on that.
        m_transactions->setTable(AllocationsTables::summary(found, transactions, findings));
        m_transactionRows = transactions;
        m_findings = findings;
        m_found = found;
        m_allAllocations->setTable(found.allocations);
        m_posted->setTable(found.posted);
    } catch (const DatabaseError &error) {
        // A failed answer empties all that is shown, so that no older rows stand under the new
        // message. m_found is left as it was, since with no transaction rows neither
        // selectWanted() nor showTransaction() reads it.
        m_transactionRows.clear();
        m_findings.clear();
        m_transactions->setTable({});
        m_allAllocations->setTable({});
        m_posted->setTable({});
        showTransaction();
        lblStatus->setText(AllocationsText::failed(error.message()));
        return;
    }
    // The differences are gathered as the two-decimal texts that summary() made, with no detour
    // through doubles.
    QStringList differences;
    const int difference = m_transactions->table().columnIndex(QStringLiteral("Trandifference"));
    for (int row = 0; row < m_transactions->table().rowCount(); ++row)
        differences.append(m_transactions->table().value(row, difference).toString());
    lblStatus->setText(AllocationsText::found(int(m_transactionRows.size()),
                                              ResultStatus::absoluteSum(differences),
                                              m_found.allocations.rowCount()));
    grdTransactions->resizeColumnsToContents();
    // A long finding is cut rather than push the sums out of sight; its tooltip
    // and the label above the allocation rows hold it whole.
    const int findingWidth = grdTransactions->fontMetrics().averageCharWidth() * 60;
    if (grdTransactions->columnWidth(findingColumn) > findingWidth)
        grdTransactions->setColumnWidth(findingColumn, findingWidth);
    // The wanted transaction comes first; the first row is the fallback, used only when the grid
    // has no current row.
    selectWanted();
    if (!grdTransactions->currentIndex().isValid() && !m_transactionRows.isEmpty())
        grdTransactions->selectRow(0);
    // Called even if a row was just selected: selecting the row that is already current sends no
    // signal, and an empty answer selects nothing, yet in both cases the lower half must be
    // renewed.
    showTransaction();
}

void AllocationsWindow::showTransaction()
{
    const int row = grdTransactions->currentIndex().row();
    // An invalid index has row -1. The upper bound covers a moment when the grid already has its
    // new table but m_transactionRows is still the old, shorter list.
    if (row < 0 || row >= m_transactionRows.size()) {
        m_allocations->setTable({});
        lblFindings->setText(QString());
        lblAllocations->setText(QString());
        return;
    }
    const AllocationsTables::Transaction &transaction = m_transactionRows.at(row);
    lblFindings->setText(AllocationsText::findingsOf(transaction.key, m_findings.value(row)));
    m_allocations->setTable(AllocationsTables::allocationsOf(m_found, transaction));
    lblAllocations->setText(AllocationsText::rowsOf(transaction.key,
                                                    int(transaction.rows.size())));
    grdAllocations->resizeColumnsToContents();
}

QString AllocationsWindow::exportName(const QString &transaction, const QString &holds) const
{
    return ExportFileName::of({m_database, m_account.module, m_account.code, transaction}, holds,
                              QStringLiteral("csv"));
}
