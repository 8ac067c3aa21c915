#include "scan/ScanWindow.h"

#include "allocations/ShowAllocationsAction.h"
#include "data/ConnectionString.h"
#include "data/TableSortModel.h"
#include "frmMain/ExportFileName.h"
#include "scan/PairChooser.h"
#include "scan/PairRowsModel.h"
#include "scan/PairSummaryTable.h"
#include "scan/PairText.h"
#include "scan/ScanModel.h"
#include "scan/ScanText.h"
#include "scan/ServerScanSession.h"
#include "widgets/EnterPressesButton.h"
#include "widgets/GridActions.h"
#include "widgets/WindowSetup.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

using WindowSetup::named;

namespace {

// The transaction a result row stands for: its iFromRecID, when it has one.
std::optional<qint64> transactionOf(const QAbstractItemModel &model, int row)
{
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.headerData(column, Qt::Horizontal).toString() != u"iFromRecID")
            continue;
        bool whole = false;
        const qint64 key = model.index(row, column).data().toString().toLongLong(&whole);
        return whole ? std::optional(key) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

ScanWindow::ScanWindow(const QString &connectionString, const QString &module,
                       const QList<Account> &accounts, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_connectionString(connectionString)
    , m_module(module)
    , m_session(new ScanSession(connectionString, module, accounts, this))
    , m_model(new ScanModel(this))
    , m_sorted(new TableSortModel(m_model, this))
{
    setObjectName(QStringLiteral("formScan"));
    setAttribute(Qt::WA_DeleteOnClose);
    WindowSetup::useWindowFont(this);
    const QStringList params = ConnectionString::accept(connectionString);
    m_database = ConnectionString::paramValue(params, ConnectionKeys::database);
    m_server = ConnectionString::paramValue(params, ConnectionKeys::server);
    setWindowTitle(ScanText::windowTitle(module, m_database, m_server));
    m_model->setAccounts(accounts);

    createControls();
    connect(m_session, &ScanSession::blockChecked, this, &ScanWindow::takeBlock);
    connect(m_session, &ScanSession::stateChanged, this, &ScanWindow::stateChanged);
    m_tick.setInterval(500);
    connect(&m_tick, &QTimer::timeout, this, &ScanWindow::showFigures);
    showFigures();
    showButtons();
    btnStart->setFocus();
    resize(900, 600);
}

void ScanWindow::createControls()
{
    btnStart = named(new QPushButton(QStringLiteral("Start"), this), "btnStart");
    btnStop = named(new QPushButton(QStringLiteral("Stop"), this), "btnStop");
    btnResume = named(new QPushButton(QStringLiteral("Resume"), this), "btnResume");
    pbAccounts = named(new QProgressBar(this), "pbAccounts");
    pbAccounts->setRange(0, int(m_model->accounts().size()));
    pbAccounts->setFormat(QStringLiteral("%v of %m accounts"));
    pairChooser = named(new PairChooser(m_connectionString, m_database, m_module, this),
                        "pairChooser");
    connect(pairChooser, &PairChooser::listFailed, this, [this](const QString &message) {
        lblStatus->setText(QStringLiteral("Reading the server's databases failed: ") + message);
    });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnStart);
    buttons->addWidget(btnStop);
    buttons->addWidget(btnResume);
    buttons->addWidget(pbAccounts, 1);

    auto *figures = new QGridLayout;
    figures->setHorizontalSpacing(fontMetrics().averageCharWidth() * 2);
    // Wide enough for the largest ledgers, so that the figures do not shift as they grow.
    const int valueWidth = fontMetrics().horizontalAdvance(QStringLiteral("0000000 of 0000000"));
    const auto figure = [&](const QString &caption, const char *name, int row, int column) {
        auto *value = named(new QLabel(this), name);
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
    figures->setColumnStretch(6, 1);

    lblPairs = named(new QLabel(this), "lblPairs");
    lblPairs->hide();
    grdPairs = named(new PairSummaryTable(this), "grdPairs");
    grdPairs->setMaximumHeight(fontMetrics().height() * 12);
    grdPairs->hide();

    lblStatus = named(new QLabel(this), "lblStatus");
    lblStatus->setWordWrap(true);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

    grdResults = named(new QTableView(this), "grdResults");
    grdResults->setModel(m_sorted);
    grdResults->setSortingEnabled(true);
    grdResults->sortByColumn(0, Qt::AscendingOrder);
    grdResults->verticalHeader()->hide();
    grdResults->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    grdResults->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grdResults->setWordWrap(false);
    GridActions::attach(grdResults,
                        [this] {
                            return ExportFileName::of(
                                pairsShown() ? QStringList{m_server}
                                             : QStringList{m_database, m_module},
                                QStringLiteral("unbalanced"), QStringLiteral("csv"));
                        })
        ->setWorkbookSheets([this] {
            return pairsShown()
                       ? ScanReport::pairSheets(facts(), pairSummaries(), *m_pairSorted)
                       : ScanReport::sheets(facts(), *m_model, *m_sorted);
        });
    connect(ShowAllocationsAction::addTo(grdResults), &QAction::triggered, this,
            &ScanWindow::chooseAllocations);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pairChooser);
    layout->addLayout(buttons);
    layout->addWidget(lblPairs);
    layout->addLayout(figures);
    layout->addWidget(lblStatus);
    layout->addWidget(grdPairs);
    layout->addWidget(grdResults, 1);

    connect(btnStart, &QPushButton::clicked, this, &ScanWindow::btnStartClick);
    connect(btnStop, &QPushButton::clicked, this, &ScanWindow::btnStopClick);
    connect(btnResume, &QPushButton::clicked, this, &ScanWindow::btnResumeClick);
    connect(grdResults, &QAbstractItemView::activated, this, &ScanWindow::chooseRow);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &ScanWindow::btnStopClick);
    QWidget::setTabOrder(btnStart, btnStop);
    QWidget::setTabOrder(btnStop, btnResume);
    QWidget::setTabOrder(btnResume, grdResults);
    EnterPressesButton::attach(this);
    // What to check comes before Start; the summary before the rows.
    QWidget::setTabOrder(pairChooser->cbAP, btnStart);
    QWidget::setTabOrder(btnResume, grdPairs);
    QWidget::setTabOrder(grdPairs, grdResults);
}

bool ScanWindow::running() const
{
    return m_session->running() || (m_pairSession && m_pairSession->running());
}

QList<PairSummary> ScanWindow::pairSummaries() const
{
    return m_pairSession ? m_pairSession->summaries() : QList<PairSummary>();
}

void ScanWindow::btnStartClick()
{
    if (running())
        return;
    const QList<ScanPair> pairs = pairChooser->pairs();
    if (pairs.isEmpty()) {
        lblStatus->setText(QStringLiteral("Tick at least one database and one module to"
                                          " check."));
        return;
    }
    m_earlierRunsMs = 0;
    m_started = QDateTime::currentDateTime();
    if (pairs != QList<ScanPair>{{m_database, m_module}})
        return startPairs(pairs);
    showOnePair();
    m_model->clear();
    m_session->start();
}

void ScanWindow::btnResumeClick()
{
    if (pairsShown())
        m_pairSession->resume();
    else
        m_session->resume();
}

void ScanWindow::btnStopClick()
{
    if (!btnStop->isEnabled())
        return;
    m_stopHadFocus = focusWidget() == btnStop;
    if (pairsShown())
        m_pairSession->stop();
    else
        m_session->stop();
}

// Back to the main window's database and module alone, as the window opened.
void ScanWindow::showOnePair()
{
    if (!pairsShown())
        return;
    grdResults->setModel(m_sorted);
    grdResults->sortByColumn(0, Qt::AscendingOrder);
    delete m_pairSorted;
    delete m_pairRows;
    delete m_pairSession;
    m_pairSorted = nullptr;
    m_pairRows = nullptr;
    m_pairSession = nullptr;
    lblPairs->hide();
    grdPairs->hide();
    pbAccounts->setRange(0, int(m_model->accounts().size()));
}

void ScanWindow::startPairs(const QList<ScanPair> &pairs)
{
    showOnePair();
    m_pairSession = new ServerScanSession(m_connectionString, pairs, this);
    // The main window's list is not read again.
    const qsizetype own = pairs.indexOf(ScanPair{m_database, m_module});
    if (own >= 0)
        m_pairSession->setAccounts(int(own), m_model->accounts());
    m_pairRows = new PairRowsModel(*m_pairSession, this);
    m_pairSorted = new TableSortModel(m_pairRows, this);
    grdResults->setModel(m_pairSorted);
    grdResults->sortByColumn(0, Qt::AscendingOrder);
    connect(m_pairSession, &ServerScanSession::stateChanged, this, &ScanWindow::stateChanged);
    connect(m_pairSession, &ServerScanSession::pairChanged, this, &ScanWindow::pairChanged);
    grdPairs->showPairs(m_pairSession->summaries());
    lblPairs->show();
    grdPairs->show();
    m_pairSession->start();
}

void ScanWindow::pairChanged(int pair)
{
    const bool firstColumns = grdResults->model()->columnCount() <= 4;
    grdPairs->showPair(pair, m_pairSession->summary(pair));
    if (firstColumns && grdResults->model()->columnCount() > 4)
        grdResults->resizeColumnsToContents();
    showFigures();
}

void ScanWindow::pairRunEnded(ScanSession::State state)
{
    m_earlierRunsMs += m_runTimer.elapsed();
    m_tick.stop();
    const QList<PairSummary> pairs = m_pairSession->summaries();
    const int current = std::min<int>(m_pairSession->currentPair(), int(pairs.size()) - 1);
    if (state == ScanSession::State::Finished) {
        lblStatus->setText(PairText::finished(pairs, m_earlierRunsMs));
    } else if (state == ScanSession::State::Stopped) {
        lblStatus->setText(PairText::stopped(pairs[current])
                           + (m_pairSession->stopGivenUp() ? ScanText::notConfirmed()
                                                           : QString()));
    } else {
        lblStatus->setText(PairText::failed(pairs[current]));
    }
    grdPairs->resizeColumnsToContents();
    grdResults->resizeColumnsToContents();
    showFigures();
    showButtons();
    if (m_closing)
        close();
}

void ScanWindow::stateChanged(ScanSession::State state)
{
    switch (state) {
    case ScanSession::State::Running:
        return began();
    case ScanSession::State::Stopping:
        lblStatus->setText(QStringLiteral("Stopping…"));
        btnStop->setEnabled(false);
        return;
    case ScanSession::State::Finished:
    case ScanSession::State::Stopped:
    case ScanSession::State::Failed:
        return runEnded(state);
    case ScanSession::State::Idle:
        return;
    }
}

void ScanWindow::began()
{
    m_runFirst = pairsShown() ? 0 : m_session->next();
    m_runTimer.start();
    m_tick.start();
    lblStatus->setText(pairsShown() ? QStringLiteral("Checking…")
                                    : ScanText::checking(m_model->accounts(), m_runFirst));
    showFigures();
    showButtons();
}

void ScanWindow::takeBlock(const ScanBlock &block)
{
    const bool firstColumns = m_model->columnCount() == 2;
    m_model->addBlock(block);
    if (firstColumns && m_model->columnCount() > 2)
        grdResults->resizeColumnsToContents();
    showFigures();
}

void ScanWindow::runEnded(ScanSession::State state)
{
    if (pairsShown())
        return pairRunEnded(state);
    m_earlierRunsMs += m_runTimer.elapsed();
    m_tick.stop();
    const QList<Account> &accounts = m_model->accounts();
    const ScanWorker::Outcome &outcome = m_session->outcome();
    if (state == ScanSession::State::Finished) {
        lblStatus->setText(ScanText::finished(int(accounts.size()), m_earlierRunsMs));
    } else if (state == ScanSession::State::Stopped) {
        lblStatus->setText(ScanText::stopped(m_model->checked(), int(accounts.size()))
                           + (m_session->stopGivenUp() ? ScanText::notConfirmed() : QString()));
    } else {
        lblStatus->setText(ScanText::failed(accounts, outcome.first, outcome.count,
                                            outcome.reason));
    }
    grdResults->resizeColumnsToContents();
    showFigures();
    showButtons();
    if (m_closing)
        close();
}

void ScanWindow::chooseRow(const QModelIndex &index)
{
    if (pairsShown()) {
        const QModelIndex row = m_pairSorted->mapToSource(index);
        if (!row.isValid())
            return;
        const ScanPair &pair = m_pairSession->pairs().at(m_pairRows->pairOfRow(row.row()));
        const Account &account = m_pairRows->accountOfRow(row.row());
        if (pair.database == m_database)
            emit accountChosen(pair.module, account.key);
        else
            emit allocationsChosen(pair.database, account, transactionOf(*m_pairRows, row.row()));
        return;
    }
    const QModelIndex source = m_sorted->mapToSource(index);
    if (source.isValid())
        emit accountChosen(m_module, m_model->accountOfRow(source.row()).key);
}

void ScanWindow::chooseAllocations()
{
    const QModelIndex index = grdResults->currentIndex();
    if (pairsShown()) {
        const QModelIndex row = m_pairSorted->mapToSource(index);
        if (!row.isValid())
            return;
        const ScanPair &pair = m_pairSession->pairs().at(m_pairRows->pairOfRow(row.row()));
        emit allocationsChosen(pair.database, m_pairRows->accountOfRow(row.row()),
                               transactionOf(*m_pairRows, row.row()));
        return;
    }
    const QModelIndex source = m_sorted->mapToSource(index);
    if (source.isValid()) {
        emit allocationsChosen(m_database, m_model->accountOfRow(source.row()),
                               transactionOf(*m_model, source.row()));
    }
}

qint64 ScanWindow::elapsedMs() const
{
    return m_earlierRunsMs + (running() ? m_runTimer.elapsed() : 0);
}

ScanFacts ScanWindow::facts() const
{
    return {m_server, m_database, m_module, m_started, elapsedMs(), running()};
}

void ScanWindow::showFigures()
{
    if (pairsShown())
        return showPairFigures();
    const int accounts = int(m_model->accounts().size());
    const int checked = m_model->checked();
    pbAccounts->setValue(checked);
    lblChecked->setText(QStringLiteral("%1 of %2").arg(checked).arg(accounts));
    lblUnbalanced->setText(QString::number(m_model->unbalancedAccounts()));
    lblTransactions->setText(QString::number(m_model->transactions()));
    lblTotal->setText(m_model->totalDifference());
    lblElapsed->setText(ScanText::duration(elapsedMs()));
    lblLeft->setText(running() ? ScanText::timeLeft(m_runTimer.elapsed(), checked - m_runFirst,
                                                    accounts - checked)
                               : QString());
}

void ScanWindow::showPairFigures()
{
    const QList<PairSummary> pairs = m_pairSession->summaries();
    const PairText::Totals totals = PairText::totals(pairs);
    lblPairs->setText(PairText::progress(m_pairSession->currentPair(), pairs));
    pbAccounts->setRange(0, std::max(totals.accounts, 1));
    pbAccounts->setValue(totals.checked);
    lblChecked->setText(QStringLiteral("%1 of %2").arg(totals.checked).arg(totals.accounts));
    lblUnbalanced->setText(QString::number(totals.unbalanced));
    lblTransactions->setText(QString::number(totals.transactions));
    lblTotal->setText(totals.total);
    lblElapsed->setText(ScanText::duration(elapsedMs()));
    // The lists of the pairs still to come are not read yet.
    lblLeft->clear();
}

// The focus stays on the buttons when it was there: on Stop while a run goes on,
// then on Resume when there is more to check, else on Start.
void ScanWindow::showButtons()
{
    QWidget *focused = focusWidget();
    const bool onButtons = m_stopHadFocus || focused == btnStart || focused == btnStop
                           || focused == btnResume;
    m_stopHadFocus = false;
    const bool pairs = pairsShown();
    const bool stoppable = pairs ? m_pairSession->state() == ScanSession::State::Running
                                 : m_session->state() == ScanSession::State::Running;
    const bool resumable = pairs ? m_pairSession->state() != ScanSession::State::Idle
                                       && !m_pairSession->finished()
                                 : m_session->next() > 0 && !m_session->finished();
    btnStart->setEnabled(!running());
    btnStop->setEnabled(stoppable);
    btnResume->setEnabled(!running() && resumable);
    pairChooser->setEnabled(!running());
    if (onButtons)
        (running() ? btnStop : btnResume->isEnabled() ? btnResume : btnStart)->setFocus();
}

void ScanWindow::closeEvent(QCloseEvent *event)
{
    if (!running()) {
        QWidget::closeEvent(event);
        return;
    }
    // The run ends first; its end closes the window.
    m_closing = true;
    btnStopClick();
    event->ignore();
}
