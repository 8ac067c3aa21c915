#include "scan/ScanWindow.h"

#include "data/Cancellation.h"
#include "data/ConnectionString.h"
#include "frmMain/ResultStatus.h"
#include "scan/ScanModel.h"
#include "scan/ScanSortModel.h"
#include "scan/ScanText.h"
#include "widgets/GridActions.h"
#include "widgets/WindowSetup.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

using WindowSetup::named;

ScanWindow::ScanWindow(const QString &connectionString, const QString &module,
                       const QList<ScanAccount> &accounts, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_connectionString(connectionString)
    , m_module(module)
    , m_model(new ScanModel(this))
    , m_sorted(new ScanSortModel(m_model, this))
{
    setObjectName(QStringLiteral("formScan"));
    setAttribute(Qt::WA_DeleteOnClose);
    WindowSetup::useWindowFont(this);
    const QStringList params = ConnectionString::accept(connectionString);
    m_database = ConnectionString::paramValue(params, QStringLiteral("DATABASE"));
    m_server = ConnectionString::paramValue(params, QStringLiteral("SERVER"));
    setWindowTitle(ScanText::windowTitle(module, m_database, m_server));
    m_model->setAccounts(accounts);

    qRegisterMetaType<ScanBlock>();
    createControls();
    m_confirmWait.setSingleShot(true);
    m_confirmWait.setInterval(Cancellation::confirmWaitMs);
    connect(&m_confirmWait, &QTimer::timeout, this, &ScanWindow::confirmWaitOver);
    m_tick.setInterval(500);
    connect(&m_tick, &QTimer::timeout, this, &ScanWindow::showFigures);
    showFigures();
    showButtons();
    resize(900, 600);
}

// A run is stopped first; a worker whose server does not confirm in time is left
// to end on its own.
ScanWindow::~ScanWindow()
{
    if (!m_thread)
        return;
    if (m_cancellation)
        m_cancellation->cancel();
    m_thread->quit();
    if (m_thread->wait(Cancellation::confirmWaitMs))
        delete m_thread;
    else
        giveUpWorker();
}

void ScanWindow::startWorker()
{
    m_thread = new QThread;
    m_worker = new ScanWorker(m_connectionString, m_module, m_model->accounts());
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &ScanWorker::blockChecked, this, &ScanWindow::takeBlock);
    connect(m_worker, &ScanWorker::ended, this, &ScanWindow::runEnded);
    m_thread->start();
}

// Its statement ends when the server answers at last or the link breaks; the
// thread then ends and frees the worker (with its connection) and itself.
void ScanWindow::giveUpWorker()
{
    m_worker->disconnect(this);
    QThread *thread = m_thread;
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->quit();
    m_worker = nullptr;
    m_thread = nullptr;
}

void ScanWindow::confirmWaitOver()
{
    if (!running())
        return;
    giveUpWorker();
    m_givenUp = true;
    runEnded(ScanWorker::End::Stopped, m_model->checked(), 0, {});
}

void ScanWindow::createControls()
{
    btnStart = named(new QPushButton(QStringLiteral("Start"), this), "btnStart");
    btnStop = named(new QPushButton(QStringLiteral("Stop"), this), "btnStop");
    btnResume = named(new QPushButton(QStringLiteral("Resume"), this), "btnResume");
    pbAccounts = named(new QProgressBar(this), "pbAccounts");
    pbAccounts->setRange(0, int(m_model->accounts().size()));
    pbAccounts->setFormat(QStringLiteral("%v of %m accounts"));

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
    lblTotal = figure(QStringLiteral("Total of Trandifference:"), "lblTotal", 1, 1);
    lblElapsed = figure(QStringLiteral("Elapsed:"), "lblElapsed", 0, 2);
    lblLeft = figure(QStringLiteral("Time left:"), "lblLeft", 1, 2);
    figures->setColumnStretch(6, 1);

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
                        [this] { return ResultStatus::csvFileName(m_module, m_database); })
        ->setWorkbookSheets([this] { return ScanReport::sheets(facts(), *m_model, *m_sorted); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(figures);
    layout->addWidget(lblStatus);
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
}

void ScanWindow::btnStartClick()
{
    if (running())
        return;
    m_model->clear();
    m_earlierRunsMs = 0;
    m_started = QDateTime::currentDateTime();
    begin(0);
}

void ScanWindow::btnResumeClick()
{
    if (running() || m_model->checked() >= m_model->accounts().size())
        return;
    begin(m_model->checked());
}

void ScanWindow::btnStopClick()
{
    if (!m_cancellation)
        return;
    m_cancellation->cancel();
    lblStatus->setText(QStringLiteral("Stopping…"));
    btnStop->setEnabled(false);
    m_confirmWait.start();
}

void ScanWindow::begin(int first)
{
    if (!m_worker)
        startWorker();
    m_givenUp = false;
    m_cancellation = std::make_shared<Cancellation>();
    m_runFirst = first;
    m_runTimer.start();
    m_tick.start();
    lblStatus->setText(ScanText::checking(m_model->accounts(), first));
    showFigures();
    showButtons();
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, first, c = m_cancellation] {
        worker->run(first, c);
    }, Qt::QueuedConnection);
}

void ScanWindow::takeBlock(const ScanBlock &block)
{
    const bool firstColumns = m_model->columnCount() == 2;
    m_model->addBlock(block);
    if (firstColumns && m_model->columnCount() > 2)
        grdResults->resizeColumnsToContents();
    showFigures();
}

void ScanWindow::runEnded(ScanWorker::End end, int first, int count, const QString &reason)
{
    m_earlierRunsMs += m_runTimer.elapsed();
    m_cancellation.reset();
    m_confirmWait.stop();
    m_tick.stop();
    const QList<ScanAccount> &accounts = m_model->accounts();
    switch (end) {
    case ScanWorker::End::Finished:
        lblStatus->setText(ScanText::finished(int(accounts.size()), m_earlierRunsMs));
        break;
    case ScanWorker::End::Stopped:
        lblStatus->setText(ScanText::stopped(m_model->checked(), int(accounts.size()))
                           + (m_givenUp ? ScanText::notConfirmed() : QString()));
        break;
    case ScanWorker::End::Failed:
        lblStatus->setText(ScanText::failed(accounts, first, count, reason));
        break;
    }
    grdResults->resizeColumnsToContents();
    showFigures();
    showButtons();
    if (m_closing)
        close();
}

void ScanWindow::chooseRow(const QModelIndex &index)
{
    const QModelIndex source = m_sorted->mapToSource(index);
    if (source.isValid())
        emit accountChosen(m_module, m_model->accountOfRow(source.row()).key);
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

void ScanWindow::showButtons()
{
    const bool unfinished = m_model->checked() < m_model->accounts().size();
    btnStart->setEnabled(!running());
    btnStop->setEnabled(running());
    btnResume->setEnabled(!running() && m_model->checked() > 0 && unfinished);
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
