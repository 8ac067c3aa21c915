#include "frmMain/TformMain.h"

#include "allocations/AllocationsWindows.h"
#include "allocations/ShowAllocationsAction.h"
#include "data/ConnectionString.h"
#include "data/Query.h"
#include "data/QueryModel.h"
#include "FDUtils/PromptConnection.h"
#include "frmMain/AccountList.h"
#include "frmMain/CloseUpComboBox.h"
#include "frmMain/DiscrepancyQuery.h"
#include "frmMain/ExportFileName.h"
#include "frmMain/LookupCombo.h"
#include "frmMain/RunStatus.h"
#include "frmMain/StatusLabel.h"
#include "scan/ScanWindow.h"
#include "sessions/StatementSession.h"
#include "widgets/EnterPressesButton.h"
#include "widgets/ErrorBoxes.h"
#include "widgets/GridActions.h"
#include "widgets/WaitCursor.h"
#include "widgets/WindowSetup.h"
#include "workbook/ModelSheet.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>

using WindowSetup::named;

namespace {

constexpr int statusLeft = 658;
constexpr int statusRightMargin = 8;

// A label at its place, at least as wide as its caption: the widths given fit
// Tahoma, and a fallback font may be wider.
void place(QLabel *label, const QRect &geometry)
{
    label->setGeometry(geometry);
    label->resize(qMax(geometry.width(), label->sizeHint().width()), geometry.height());
}

} // namespace

TformMain::TformMain(QWidget *parent)
    : QWidget(parent)
    , qLookup(named(new Query(con, this), "qLookup"))
    , q(named(new Query(con, this), "q"))
    , ds(named(new QueryModel(this), "ds"))
    , m_accounts(new QueryModel(this))
    , m_statements(new StatementSession(this))
    , m_allocationWindows(new AllocationsWindows(this, [this] { return con.connectionString(); }))
{
    setObjectName(QStringLiteral("formMain"));
    setWindowTitle(QStringLiteral("Corrupt Allocation finder"));
    WindowSetup::useWindowFont(this);
    resize(784, 561);

    DiscrepancyQuery::loadTemplate(*q);
    ds->setQuery(q);
    m_accounts->setQuery(qLookup);
    m_accounts->setVisibleColumns({AccountList::codeColumn, AccountList::nameColumn});
    const Query::Runner runner = [this](const auto &work, const auto &stop) {
        const WaitCursor wait;
        m_statements->run(work, stop);
    };
    q->setRunner(runner);
    qLookup->setRunner(runner);

    createControls();
    addKeys();
    connectHandlers();
}

// The queries hold a reference to con, a member that is gone before QObject
// deletes the children: they go first. The rest goes with the window.
TformMain::~TformMain()
{
    delete q;
    delete qLookup;
}

void TformMain::createControls()
{
    Label1 = named(new QLabel(QStringLiteral("Module"), this), "Label1");
    place(Label1, {8, 8, 34, 13});
    Label2 = named(new QLabel(QStringLiteral("Account"), this), "Label2");
    place(Label2, {159, 5, 39, 13});

    cbModule = named(new CloseUpComboBox(this), "cbModule");
    cbModule->setGeometry(8, 24, 145, 21);
    cbModule->setEditable(true);
    cbModule->setInsertPolicy(QComboBox::NoInsert);
    cbModule->addItems({QStringLiteral("AR"), QStringLiteral("AP")});
    cbModule->setCurrentIndex(0);

    wwDBLookupCombo1 = named(new LookupCombo(this), "wwDBLookupCombo1");
    wwDBLookupCombo1->setGeometry(159, 24, 273, 21);
    wwDBLookupCombo1->setLookupModel(m_accounts, {20, 150});

    BitBtn1 = named(new QPushButton(style()->standardIcon(QStyle::SP_MediaPlay),
                                    QStringLiteral("GO"), this), "BitBtn1");
    BitBtn1->setGeometry(448, 8, 97, 37);

    wwDBGrid1 = named(new QTableView(this), "wwDBGrid1");
    wwDBGrid1->setGeometry(8, 51, 768, 502);
    wwDBGrid1->setModel(ds);
    wwDBGrid1->verticalHeader()->hide();
    wwDBGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    wwDBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    wwDBGrid1->horizontalHeader()->setSectionsClickable(false);
    wwDBGrid1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    btnAllAccounts = named(new QPushButton(QStringLiteral("All accounts…"), this),
                           "btnAllAccounts");
    btnAllAccounts->setGeometry(553, 8, 97, 37);
    btnAllAccounts->setEnabled(false);

    lblStatus = named(new StatusLabel(this), "lblStatus");
    lblStatus->setGeometry(statusLeft, 5, qMax(0, width() - statusLeft - statusRightMargin), 40);
    GridActions::attach(wwDBGrid1, [this] { return exportFileName(); })
        ->setWorkbookSheets([this] { return QList{ModelSheet::of(exportSheetName(), *ds)}; });
    connect(ShowAllocationsAction::addTo(wwDBGrid1), &QAction::triggered, this,
            [this] { showRowAllocations(wwDBGrid1->currentIndex()); });
    wwDBLookupCombo1->setTypeAhead([this](const QString &typed) { return m_search.find(typed); });

    QWidget::setTabOrder(cbModule, wwDBLookupCombo1);
    QWidget::setTabOrder(wwDBLookupCombo1, BitBtn1);
    QWidget::setTabOrder(BitBtn1, wwDBGrid1);
    QWidget::setTabOrder(wwDBGrid1, btnAllAccounts);
}

// F5 runs "GO" from anywhere in the window; Enter presses "GO" when it has the
// focus (a button in a window that is no dialog takes Enter only as auto-default).
void TformMain::addKeys()
{
    auto *go = named(new QAction(this), "actGo");
    go->setShortcut(Qt::Key_F5);
    connect(go, &QAction::triggered, BitBtn1, &QPushButton::click);
    addAction(go);
    BitBtn1->setAutoDefault(true);
    EnterPressesButton::attach(this);
}

void TformMain::connectHandlers()
{
    connect(cbModule, &CloseUpComboBox::closeUp, this, &TformMain::cbModuleCloseUp);
    connect(BitBtn1, &QPushButton::clicked, this, &TformMain::BitBtn1Click);
    connect(btnAllAccounts, &QPushButton::clicked, this, &TformMain::btnAllAccountsClick);
    connect(q, &Query::changed, wwDBGrid1, &QTableView::resizeColumnsToContents);
    // Double-click or Enter on a result row shows the allocations behind it.
    connect(wwDBGrid1, &QAbstractItemView::activated, this, &TformMain::showRowAllocations);
    // The picked account is the current record of the account list, and the box
    // always shows the current record: the account "GO" uses.
    connect(wwDBLookupCombo1, &QComboBox::activated, qLookup, &Query::setCurrentRow);
    connect(qLookup, &Query::changed, this, &TformMain::accountsChanged);
    connect(qLookup, &Query::currentRowChanged, this, &TformMain::showCurrentAccount);
    connect(m_statements, &StatementSession::statusChanged, this, &TformMain::showRunStatus);
    connect(m_statements, &StatementSession::runningChanged, this, &TformMain::runningChanged);
    connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, m_statements,
            &StatementSession::cancel);
}

void TformMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous() && !m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TformMain::FormShow()
{
    ErrorBoxes::runGuarded(this, [this] {
        const QString applicationName = QStringLiteral("Allocation Checker");
        const QString anyDatabase;
        const bool includeSystem = false;
        const QString nothingToPreFill;
        const bool hideOtherPage = true;
        const TPDTResult result = PromptConnection(applicationName, anyDatabase, includeSystem,
                                                   nothingToPreFill, hideOtherPage);
        if (!result.Valid) {
            // Ends the program quietly once its message loop runs.
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                      Qt::QueuedConnection);
            return;
        }
        con.setConnectionString(result.ConnStr);
        showStatus();
        cbModuleCloseUp();
    });
}

void TformMain::cbModuleCloseUp()
{
    ErrorBoxes::runGuarded(this, [this] {
        const WaitCursor wait;
        qLookup->close();
        AccountList::load(*qLookup, cbModule->currentIndex());
        m_listModule = AccountList::moduleOf(cbModule->currentIndex());
        qLookup->open();
    });
}

void TformMain::BitBtn1Click()
{
    ErrorBoxes::runGuarded(this, [this] {
        // The key of one ledger's account must not be checked in the other ledger.
        const QString refusal =
            qLookup->isOpen() ? AccountList::moduleMismatch(cbModule->currentText(), m_listModule)
                              : QString();
        if (!refusal.isEmpty()) {
            inform(refusal);
            return;
        }
        const std::optional<Account> account = selectedAccount();
        const WaitCursor wait;
        QElapsedTimer timer;
        timer.start();
        m_goRunning = true;
        const auto ran = qScopeGuard([this] { m_goRunning = false; });
        try {
            // Without a selected account this throws, saying so.
            DiscrepancyQuery::run(*q, *qLookup, cbModule->currentText());
        } catch (...) {
            // The grid is empty now: the status must not name an earlier result.
            m_finding.reset();
            if (account)
                m_finding = ResultStatus::Finding{.account = *account, .failed = true};
            showStatus();
            throw;
        }
        m_finding.reset();
        if (account)
            m_finding = ResultStatus::found(*account, *q, timer.elapsed());
        showStatus();
    });
}

void TformMain::btnAllAccountsClick()
{
    ErrorBoxes::runGuarded(this, [this] {
        if (ScanWindow *open = m_scans.value(m_listModule)) {
            open->showNormal();
            open->raise();
            open->activateWindow();
            return;
        }
        const QList<Account> accounts = AccountList::accounts(*qLookup, m_listModule);
        if (const QString unusable = AccountList::unusableKeys(accounts); !unusable.isEmpty()) {
            inform(unusable);
            return;
        }
        auto *window = new ScanWindow(con.connectionString(), m_listModule, accounts, this);
        connect(window, &ScanWindow::accountChosen, this, &TformMain::showAccount);
        connect(window, &ScanWindow::allocationsChosen, this, &TformMain::showAllocations);
        m_scans.insert(m_listModule, window);
        window->show();
    });
}

void TformMain::showAccount(const QString &module, const QString &key)
{
    raise();
    activateWindow();
    // The window's statement under way has the word; its status says how to stop it.
    if (m_statements->running()) {
        QApplication::beep();
        return;
    }
    const int index = AccountList::moduleIndex(module);
    cbModule->setCurrentIndex(index);
    cbModule->setEditText(cbModule->itemText(index));
    if (m_listModule != module || !qLookup->isOpen()) {
        cbModuleCloseUp();
        if (!qLookup->isOpen())
            return;   // the failure has been shown
    }
    const int row = AccountList::rowOfKey(*qLookup, key);
    if (row < 0) {
        inform(QStringLiteral("The %1 account list no longer holds the account with key %2;"
                              " choose the module again to reload it.").arg(module, key));
        return;
    }
    qLookup->setCurrentRow(row);
    BitBtn1Click();
}

void TformMain::showAllocations(const QString &database, const Account &account,
                                std::optional<qint64> iFromRecID)
{
    ErrorBoxes::runGuarded(this,
                           [&] { m_allocationWindows->show(account, iFromRecID, database); });
}

// The grid shows the account of the last "GO", whichever is selected now.
void TformMain::showRowAllocations(const QModelIndex &index)
{
    if (!index.isValid() || !m_finding || m_finding->failed)
        return;
    const int column = q->columnIndex(QStringLiteral("iFromRecID"));
    const QVariant key = column < 0 ? QVariant() : q->value(index.row(), column);
    showAllocations({}, m_finding->account,
                    key.isNull() ? std::nullopt : std::optional(key.toLongLong()));
}

void TformMain::inform(const QString &text)
{
    QMessageBox box(QMessageBox::Information, windowTitle(), text, QMessageBox::Ok, this);
    box.exec();
}

void TformMain::showCurrentAccount()
{
    wwDBLookupCombo1->setCurrentIndex(qLookup->currentRow());
    showStatus();
}

void TformMain::accountsChanged()
{
    btnAllAccounts->setEnabled(qLookup->isOpen() && qLookup->rowCount() > 0);
    m_search = qLookup->isOpen() ? AccountSearch(*qLookup) : AccountSearch();
    showCurrentAccount();
}

std::optional<Account> TformMain::selectedAccount() const
{
    if (!qLookup->isOpen() || qLookup->currentRow() < 0)
        return std::nullopt;
    return Account{.module = m_listModule,
                   .key = qLookup->fieldAsText(AccountList::keyColumn),
                   .code = qLookup->fieldAsText(AccountList::codeColumn),
                   .name = qLookup->fieldAsText(AccountList::nameColumn)};
}

void TformMain::showStatus()
{
    if (!m_runStatus.isEmpty() && m_goRunning && q->isOpen() && m_finding) {
        const QString shown = m_finding->account.module + u' ' + m_finding->account.code;
        return lblStatus->setStatus(RunStatus::replacingBrief(m_runStatus.first(), shown),
                                    RunStatus::replacingFull(m_runStatus.last(), shown));
    }
    if (!m_runStatus.isEmpty())
        return lblStatus->setStatus(m_runStatus.first(), m_runStatus.last());
    ResultStatus::Text text;
    if (m_finding)
        text = ResultStatus::finding(*m_finding, selectedAccount());
    else if (!con.params().isEmpty())
        text = ResultStatus::connected(con.params());
    lblStatus->setStatus(text.brief, text.full);
}

// While a statement runs, and after one was stopped, the status says so.
void TformMain::showRunStatus(const QString &brief, const QString &full)
{
    m_runStatus = brief.isEmpty() ? QStringList() : QStringList{brief, full};
    showStatus();
}

// While a statement runs, nothing else can start one; the grid stays usable.
void TformMain::runningChanged(bool running)
{
    if (running)
        m_focusBeforeRun = focusWidget();
    for (QWidget *control : {static_cast<QWidget *>(cbModule),
                             static_cast<QWidget *>(wwDBLookupCombo1),
                             static_cast<QWidget *>(BitBtn1)}) {
        control->setEnabled(!running);
    }
    if (running)
        return;
    if (m_focusBeforeRun)
        m_focusBeforeRun->setFocus();
    if (m_closeWhenStopped)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// A window with a statement under way waits for it to stop: its thread must not
// outlive the connection.
void TformMain::closeEvent(QCloseEvent *event)
{
    if (!m_statements->running())
        return QWidget::closeEvent(event);
    event->ignore();
    m_closeWhenStopped = true;
    m_statements->cancel();
}

QString TformMain::exportFileName() const
{
    if (!m_finding)
        return QStringLiteral("unbalanced.csv");
    const QString database =
        ConnectionString::paramValue(con.params(), ConnectionKeys::database);
    return ExportFileName::of({database, m_finding->account.module, m_finding->account.code},
                              QStringLiteral("unbalanced"), QStringLiteral("csv"));
}

QString TformMain::exportSheetName() const
{
    return m_finding ? m_finding->account.module + u' ' + m_finding->account.code
                     : QStringLiteral("unbalanced");
}

// The status follows the window's right edge; every other control keeps its place.
void TformMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    lblStatus->resize(qMax(0, width() - statusLeft - statusRightMargin), lblStatus->height());
}
