/*
 * Builds the scan window and joins its controls to two sessions, one that checks accounts and one
 * that exports findings. Clicks go to the sessions, and their signals come back to the show
 * functions, which read the current state afresh instead of keeping copies. Buttons are enabled
 * from both sessions together, so one kind of run keeps the other from being started here. Rows in
 * the grid are sorted, so an index from it is mapped to the source model before its row is used.
 */
#include "scan/ScanWindow.h"

#include "allocations/ShowAllocationsAction.h"
#include "data/TableSortModel.h"
#include "data/ValueText.h"
#include "scan/FindingsExport.h"
#include "scan/FindingsReport.h"
#include "scan/FindingsSession.h"
#include "scan/PairChooser.h"
#include "scan/PairSummaryTable.h"
#include "scan/ScanModel.h"
#include "scan/ScanSession.h"
#include "scan/ScanText.h"
#include "widgets/EnterPressesButton.h"
#include "widgets/GridActions.h"
#include "widgets/PlainText.h"
#include "widgets/StopOrClose.h"
#include "widgets/WindowSetup.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using WindowSetup::named;

// The members are set up in the order the class declares them: the export needs the session's
// server, and the sort model needs the session's model, so the session has to stay declared ahead
// of both.
ScanWindow::ScanWindow(const QString &connectionString, const QString &module,
                       const QList<Account> &accounts, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_module(module)
    , m_session(new ScanSession(connectionString, module, accounts, this))
    , m_export(new FindingsExport(connectionString, m_session->facts().server, this))
    , m_findings(m_export->session())
    , m_sorted(new TableSortModel(m_session->model(), this))
{
    setObjectName(QStringLiteral("formScan"));
    // Closing deletes the window, so a plain pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    WindowSetup::useWindowFont(this);
    setWindowTitle(PlainText::windowTitle(m_session->title()));
    // The chooser has to exist before the controls are created, because the layout and the tab
    // order there use it.
    pairChooser = named(new PairChooser(connectionString, m_session->database(), module, this),
                        "pairChooser");
    // The connections below need the labels made here, the status label being a receiver itself.
    createControls();
    connect(m_session, &Session::stateChanged, this, &ScanWindow::stateChanged);
    connect(m_session, &ScanSession::pairChanged, this, &ScanWindow::showPair);
    connect(m_session, &ScanSession::figuresChanged, this, &ScanWindow::showFigures);
    connect(m_findings, &Session::stateChanged, this, &ScanWindow::showButtons);
    connect(m_export, &FindingsExport::statusChanged, lblStatus, &QLabel::setText);
    connect(pairChooser, &PairChooser::listFailed, this, [this](const QString &message) {
        lblStatus->setText(QStringLiteral("Reading the server's databases failed: ") + message);
    });
    // No signal has come yet, so the first display is filled by hand.
    showPairs();
    showFigures();
    showButtons();
    btnStart->setFocus();
    WindowSetup::fitToScreen(this, {900, 600});
}

// The per-pair table takes the lines it needs, up to a third of the window; the
// results take the rest.
void ScanWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitPairs();
}

void ScanWindow::fitPairs()
{
    // In a window 600 high the limit is 200: a table asking for 120 gets 120, one asking for 350
    // gets 200 and scrolls.
    grdPairs->setMaximumHeight(std::min(grdPairs->sizeHint().height(), height() / 3));
    // Tells the layout to work out the heights again, since the table's wish may have changed with
    // its rows.
    grdPairs->updateGeometry();
}

void ScanWindow::createControls()
{
    btnStart = named(new QPushButton(QStringLiteral("&Start"), this), "btnStart");
    btnStop = named(new QPushButton(QStringLiteral("S&top"), this), "btnStop");
    btnResume = named(new QPushButton(QStringLiteral("&Resume"), this), "btnResume");
    btnExportFindings = named(new QPushButton(QStringLiteral("Export &findings…"), this),
                              "btnExportFindings");
    pbAccounts = named(new QProgressBar(this), "pbAccounts");
    lblPairs = named(new QLabel(this), "lblPairs");
    lblPairs->setTextFormat(Qt::PlainText);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnStart);
    buttons->addWidget(btnStop);
    buttons->addWidget(btnResume);
    buttons->addWidget(btnExportFindings);
    buttons->addWidget(pbAccounts, 1);
    buttons->addWidget(lblPairs);   // the pair being checked, beside the one bar

    auto *figures = new QGridLayout;
    figures->setHorizontalSpacing(fontMetrics().averageCharWidth() * 2);
    // Wide enough for the largest ledgers, so that the figures do not shift as they grow.
    const int valueWidth =
        fontMetrics().horizontalAdvance(QStringLiteral("0,000,000 of 0,000,000"));
    // Each figure takes two grid columns, caption then value: column 2 here becomes grid columns 4
    // and 5.
    const auto figure = [&](const QString &caption, const char *name, int row, int column) {
        auto *value = named(new QLabel(this), name);
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setMinimumWidth(valueWidth);
        figures->addWidget(new QLabel(caption, this), row, column * 2);
        figures->addWidget(value, row, column * 2 + 1);
        return value;
    };
    lblChecked = figure(QStringLiteral("Accounts checked:"), "lblChecked", 0, 0);
    lblUnbalanced = figure(QStringLiteral("With unbalanced transactions:"), "lblUnbalanced",
                           1, 0);
    lblTransactions = figure(QStringLiteral("Transactions listed:"), "lblTransactions", 0, 1);
    lblTotal = figure(QStringLiteral("Out of balance by:"), "lblTotal", 1, 1);
    lblElapsed = figure(QStringLiteral("Elapsed:"), "lblElapsed", 0, 2);
    lblLeft = figure(QStringLiteral("Time left:"), "lblLeft", 1, 2);
    // Grid column 6 lies past the last value and stays empty. It takes the spare width, so the
    // captions stay beside their values.
    figures->setColumnStretch(6, 1);

    grdPairs = named(new PairSummaryTable(this), "grdPairs");
    lblStatus = named(new QLabel(this), "lblStatus");
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setWordWrap(true);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The results grid must exist before the layout and the tab order below refer to it.
    createGrid();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pairChooser);
    layout->addLayout(buttons);
    layout->addLayout(figures);
    layout->addWidget(lblStatus);
    layout->addWidget(grdPairs);
    layout->addWidget(grdResults, 1);

    connect(btnStart, &QPushButton::clicked, this, &ScanWindow::btnStartClick);
    connect(btnStop, &QPushButton::clicked, this, &ScanWindow::btnStopClick);
    connect(btnResume, &QPushButton::clicked, this, &ScanWindow::btnResumeClick);
    connect(btnExportFindings, &QPushButton::clicked, this, &ScanWindow::btnExportFindingsClick);
    // Both sessions are handed over, as either may be what is running; stopping goes through the
    // same slot as the button.
    StopOrClose::attach(this, {m_session, m_findings}, [this] { btnStopClick(); });
    EnterPressesButton::attach(this);
    // What to check comes before Start; the summary before the rows.
    QWidget::setTabOrder(pairChooser->cbAP, btnStart);
    // Each call places its second widget after its first, so the calls form one chain and a new
    // control has to be linked in at its place.
    QWidget::setTabOrder(btnStart, btnStop);
    QWidget::setTabOrder(btnStop, btnResume);
    QWidget::setTabOrder(btnResume, btnExportFindings);
    QWidget::setTabOrder(btnExportFindings, grdPairs);
    QWidget::setTabOrder(grdPairs, grdResults);
}

void ScanWindow::createGrid()
{
    grdResults = named(new QTableView(this), "grdResults");
    // Setting a model gives the view a new selection model, so this comes before the connection to
    // currentChanged further down.
    grdResults->setModel(m_sorted);
    grdResults->setSortingEnabled(true);
    grdResults->sortByColumn(0, Qt::AscendingOrder);
    grdResults->verticalHeader()->hide();
    grdResults->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    grdResults->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grdResults->setWordWrap(false);
    // The query's columns come with their first rows.
    connect(m_session->model(), &QAbstractItemModel::modelReset, grdResults,
            &QTableView::resizeColumnsToContents);
    // The name and the sheets are asked for through functions, so they are taken from the session
    // when called, not as they stand now while the window is being built.
    GridActions::attach(grdResults, [this] { return m_session->exportName(); })
        ->setWorkbookSheets([this] {
            return ScanReport::sheets(m_session->facts(), m_session->summaries(),
                                      *m_session->model(), *m_sorted);
        });
    actExportFindings = named(new QAction(QStringLiteral("Export &findings…"), grdResults),
                              "actExportFindings");
    // The new action goes directly behind the workbook export. If that is the last action, the
    // position after it yields null, and inserting before null appends; the same happens when it
    // is not found.
    const QList<QAction *> own = grdResults->actions();
    const auto exports = std::find_if(own.cbegin(), own.cend(), [](const QAction *action) {
        return action->objectName() == u"actExportWorkbook";
    });
    grdResults->insertAction(
        exports == own.cend() ? nullptr : own.value(exports - own.cbegin() + 1),
        actExportFindings);
    connect(actExportFindings, &QAction::triggered, this, &ScanWindow::btnExportFindingsClick);
    QAction *allocations = ShowAllocationsAction::addTo(grdResults);
    connect(allocations, &QAction::triggered, this,
            [this] { showRowAllocations(grdResults->currentIndex()); });
    actShowInMain = named(new QAction(QStringLiteral("Show in &main window"), grdResults),
                          "actShowInMain");
    // Inserted before what is now the second action, this becomes the second itself. The result
    // depends on the actions added above, so their order matters.
    grdResults->insertAction(grdResults->actions().value(1), actShowInMain);
    // There is no current row yet; the function below enables the action once a suitable one is
    // chosen.
    actShowInMain->setEnabled(false);
    connect(actShowInMain, &QAction::triggered, this,
            [this] { showRowInMain(grdResults->currentIndex()); });
    // A double-click or Enter means one thing on every row: its allocations.
    connect(grdResults, &QAbstractItemView::activated, this, &ScanWindow::showRowAllocations);
    const auto offerMain = [this] {
        actShowInMain->setEnabled(ofMainDatabase(grdResults->currentIndex()));
    };
    connect(grdResults->selectionModel(), &QItemSelectionModel::currentChanged, this, offerMain);
    // A reset clears the current row without a currentChanged signal, so the action has to be
    // judged again here.
    connect(m_sorted, &QAbstractItemModel::modelReset, this, offerMain);
    connect(m_sorted, &QAbstractItemModel::layoutChanged, this, offerMain);
}

bool ScanWindow::running() const
{
    return m_session->running();
}

QList<PairSummary> ScanWindow::pairSummaries() const
{
    return m_session->summaries();
}

void ScanWindow::btnStartClick()
{
    // The slot is public and can be called without the button, so being disabled is not enough to
    // prevent a second start.
    if (running())
        return;
    const QList<ScanPair> pairs = pairChooser->pairs();
    // An empty choice leaves the session as it was, with the results of the last check.
    if (pairs.isEmpty()) {
        lblStatus->setText(QStringLiteral("Tick at least one database and one module to"
                                          " check."));
        return;
    }
    m_session->start(pairs);
}

void ScanWindow::btnResumeClick()
{
    m_session->resume();
}

void ScanWindow::btnStopClick()
{
    // A running export is what gets stopped; otherwise it is the scan, provided that it can still
    // be stopped.
    Session *session = m_session;
    if (m_findings->state() == Session::State::Running)
        session = m_findings;
    else if (!m_session->canStop())
        return;
    // Noted before the stop, because disabling the focused button moves the focus away, and
    // showButtons could then no longer tell where it had been.
    m_stopHadFocus = focusWidget() == btnStop;
    session->stop();
}

void ScanWindow::btnExportFindingsClick()
{
    // The button's state holds the whole condition, nothing running and at least one row listed,
    // so the menu action and direct calls obey it too.
    if (btnExportFindings->isEnabled())
        m_export->start(m_session->findingsName(),
                        FindingsReport::listedAccounts(*m_session->model()));
}

void ScanWindow::stateChanged(Session::State state)
{
    // A new run may cover other pairs than the last, so the title and the pairs' table are renewed
    // as it begins.
    if (state == Session::State::Running) {
        setWindowTitle(PlainText::windowTitle(m_session->title()));
        showPairs();
    }
    lblStatus->setText(m_session->statusText());
    // Rows added during the run may be wider than those the columns were first fitted to, so they
    // are fitted once more at its end.
    if (!running())
        grdResults->resizeColumnsToContents();
    showFigures();
    showButtons();
}

// The pairs' table and the pair under way show when there are several.
void ScanWindow::showPairs()
{
    const bool several = m_session->pairs().size() > 1;
    lblPairs->setVisible(several);
    grdPairs->setVisible(several);
    // Filled even when hidden, so that the table holds the rows of the current pairs and showPair
    // can update them.
    grdPairs->showPairs(m_session->summaries());
    fitPairs();
}

void ScanWindow::showPair(int pair)
{
    // An index past the table's rows is ignored, since there is no line to update.
    if (pair < grdPairs->rowCount())
        grdPairs->showPair(pair, m_session->summary(pair));
}

void ScanWindow::showFigures()
{
    const ScanFigures figures = m_session->figures();
    const int progress = m_session->progress();
    // Progress counts in thousandths, so 250 fills a quarter of the bar. The range is set first
    // because a bar ignores a value outside its range.
    pbAccounts->setRange(0, progress < 0 ? 0 : 1000);   // busy until a list is known
    pbAccounts->setValue(std::max(progress, 0));
    lblPairs->setText(m_session->pairText());
    lblChecked->setText(QStringLiteral("%1 of %2").arg(ValueText::count(figures.checked),
                                                        ValueText::count(figures.accounts)));
    lblUnbalanced->setText(ValueText::count(figures.unbalanced));
    lblTransactions->setText(ValueText::count(figures.transactions));
    lblTotal->setText(ValueText::figure(figures.total));
    lblElapsed->setText(ScanText::duration(m_session->elapsedMs()));
    lblLeft->setText(m_session->timeLeft());
}

// The focus stays on the buttons when it was there: on Stop while a run goes on,
// then on Resume when there is more to check, else on Start.
void ScanWindow::showButtons()
{
    // The focus is read before any button changes, since disabling the focused one would move it.
    QWidget *focused = focusWidget();
    const bool onButtons = m_stopHadFocus || focused == btnStart || focused == btnStop
                           || focused == btnResume || focused == btnExportFindings;
    const bool busy = running() || m_findings->running();
    // The note is kept while a stop is still under way and dropped once nothing runs; onButtons
    // above has already taken it into account for this call.
    if (!busy)
        m_stopHadFocus = false;
    btnStart->setEnabled(!busy);
    btnStop->setEnabled(m_session->canStop()
                        || m_findings->state() == Session::State::Running);
    btnResume->setEnabled(!busy && m_session->canResume());
    // The choice of pairs is locked for the length of a run or an export.
    pairChooser->setEnabled(!busy);
    // A run that ended (finished, stopped or failed) and listed an account.
    const bool findings = !busy && m_session->model()->rowCount() > 0;
    btnExportFindings->setEnabled(findings);
    actExportFindings->setEnabled(findings);
    // This comes last because a disabled button cannot take the focus, and the choice relies on
    // the Resume state just set.
    if (onButtons)
        (busy ? btnStop : btnResume->isEnabled() ? btnResume : btnStart)->setFocus();
}

// A row of the main window's database can show its account there through "GO";
// any row opens the allocations behind it.
bool ScanWindow::ofMainDatabase(const QModelIndex &index) const
{
    // An invalid index, as when no row is current, maps to an invalid one. The test below then
    // ends before the model is asked for a row.
    const QModelIndex row = m_sorted->mapToSource(index);
    return row.isValid()
           && m_session->model()->pairAtRow(row.row()).database == m_session->database();
}

void ScanWindow::showRowAllocations(const QModelIndex &index)
{
    const ScanModel &model = *m_session->model();
    // An invalid index has row -1, so nothing is sent when no row is current.
    if (const int row = m_sorted->mapToSource(index).row(); row >= 0)
        emit allocationsChosen(model.pairAtRow(row).database, model.accountOfRow(row),
                               model.transactionOfRow(row));
}

void ScanWindow::showRowInMain(const QModelIndex &index)
{
    const ScanModel &model = *m_session->model();
    // The row may be -1 here, but ofMainDatabase turns down an invalid index, so it is not used
    // then.
    if (const int row = m_sorted->mapToSource(index).row(); ofMainDatabase(index))
        emit accountChosen(model.pairAtRow(row).module, model.accountOfRow(row).key);
}
