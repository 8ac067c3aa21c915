/*
 * Builds the main window at fixed coordinates and connects its controls to a session that does the
 * database work. What the user does goes out as a call on the session; what comes of it returns by
 * signals that refresh the account box, the status labels and the enabled state of the controls.
 * The first show event starts it all by asking for a connection, and a valid answer loads the
 * first account list. Scans and allocations open in windows of their own, and a scan can send an
 * account back here to be checked.
 */
#include "frmMain/TformMain.h"

#include "allocations/AllocationsWindows.h"
#include "allocations/ShowAllocationsAction.h"
#include "data/Query.h"
#include "data/QueryModel.h"
#include "FDUtils/PromptConnection.h"
#include "frmMain/AccountList.h"
#include "frmMain/CloseUpComboBox.h"
#include "frmMain/DiscrepancySession.h"
#include "frmMain/LookupCombo.h"
#include "frmMain/MainLayout.h"
#include "frmMain/StatusLabel.h"
#include "scan/ScanWindow.h"
#include "widgets/EnterPressesButton.h"
#include "widgets/ErrorBoxes.h"
#include "widgets/GridActions.h"
#include "widgets/WindowSetup.h"
#include "workbook/ModelSheet.h"
#include "workbook/SourceSheet.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>

using WindowSetup::named;
using WindowSetup::place;

TformMain::TformMain(QWidget *parent)
    : QWidget(parent)
    , session(named(new DiscrepancySession(this), "session"))
    , ds(named(new QueryModel(this), "ds"))
    , m_accounts(new QueryModel(this))
    , m_allocationWindows(new AllocationsWindows(
          this, [this] { return session->con.connectionString(); }))
{
    setObjectName(QStringLiteral("formMain"));
    setWindowTitle(QStringLiteral("Corrupt Allocation finder"));
    WindowSetup::useWindowFont(this);
    resize(784, 561);

    // The models get their queries before createControls hands them to the grid and the lookup
    // box; addKeys and connectHandlers in turn need the controls to exist.
    ds->setQuery(session->q);
    m_accounts->setQuery(session->qLookup);
    m_accounts->setVisibleColumns({AccountList::codeColumn, AccountList::nameColumn});

    createControls();
    addKeys();
    connectHandlers();
}

// A statement under way is stopped as the session goes.
TformMain::~TformMain() = default;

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
    wwDBGrid1->setGeometry(MainLayout::margin, MainLayout::gridTop, 768, 502);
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
    // The width of 0 does not last: layOut below sets it, 784 - 658 - 8 = 118 at the first size,
    // and keeps the height of 40.
    lblStatus->setGeometry(MainLayout::statusLeft, 5, 0, 40);
    lblStatusLine = named(MainLayout::newStatusLine(this), "lblStatusLine");
    MainLayout::layOut(this, wwDBGrid1, lblStatus, lblStatusLine);
    // The lambdas ask the session at the moment of export, so file name and sheets follow its
    // state at that time.
    GridActions::attach(wwDBGrid1, [this] { return session->exportFileName(); })
        ->setWorkbookSheets([this] {
            return QList{ModelSheet::of(session->exportSheetName(), *ds),
                         SourceSheet::of(session->exportSource())};
        });
    connect(ShowAllocationsAction::addTo(wwDBGrid1), &QAction::triggered, this,
            [this] { showRowAllocations(wwDBGrid1->currentIndex()); });
    wwDBLookupCombo1->setTypeAhead(
        [this](const QString &typed) { return session->findAccount(typed); });

    WindowSetup::setTabOrder({cbModule, wwDBLookupCombo1, BitBtn1, wwDBGrid1, btnAllAccounts});
}

// F5 runs "GO" from anywhere in the window; Enter presses "GO" when it has the
// focus (a button in a window that is no dialog takes Enter only as auto-default).
void TformMain::addKeys()
{
    auto *go = named(new QAction(this), "actGo");
    go->setShortcut(Qt::Key_F5);
    // click() on a disabled button does nothing, so F5 has no effect while BitBtn1 is disabled for
    // a running statement.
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
    connect(session->q, &Query::changed, wwDBGrid1, &QTableView::resizeColumnsToContents);
    // Double-click or Enter on a result row shows the allocations behind it.
    connect(wwDBGrid1, &QAbstractItemView::activated, this, &TformMain::showRowAllocations);
    // The picked account is the current record of the account list, and the box
    // always shows the current record: the account "GO" uses.
    connect(wwDBLookupCombo1, &QComboBox::activated, session->qLookup, &Query::setCurrentRow);
    connect(session->qLookup, &Query::changed, this, &TformMain::accountsChanged);
    connect(session->qLookup, &Query::currentRowChanged, this,
            &TformMain::showCurrentAccount);
    connect(session, &DiscrepancySession::statusChanged, this, &TformMain::showStatus);
    connect(lblStatus, &StatusLabel::tooNarrowChanged, this, &TformMain::showStatusLine);
    connect(session, &Session::stateChanged, this, &TformMain::sessionStateChanged);
    connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, session,
            &Session::stop);
}

void TformMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, as on restoring a minimized window.
    // m_shown is set before FormShow, so a show event arriving while the prompt is open cannot
    // start a second one.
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
        // Before the event loop has started a direct quit() would be lost, so the call is queued.
        // Returning here leaves the session without a connection string from the prompt.
        if (!result.Valid) {
            // Ends the program quietly once its message loop runs.
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                      Qt::QueuedConnection);
            return;
        }
        session->setConnectionString(result.ConnStr);
        cbModuleCloseUp();
    });
}

void TformMain::cbModuleCloseUp()
{
    // The account list goes by the box's index, while "GO" gets its text, which can be typed
    // freely because the box is editable.
    ErrorBoxes::runGuarded(this, [this] { session->loadAccounts(cbModule->currentIndex()); });
}

void TformMain::BitBtn1Click()
{
    ErrorBoxes::runGuarded(this, [this] {
        // A returned text is a refusal and is shown at once; a failure reported by the session's
        // state arrives through sessionStateChanged instead.
        if (const QString refusal = session->go(cbModule->currentText()); !refusal.isEmpty())
            ErrorBoxes::inform(this, refusal);
    });
}

void TformMain::btnAllAccountsClick()
{
    ErrorBoxes::runGuarded(this, [this] {
        // The module comes from the session, not from the box, whose text may already say
        // something else.
        const QString module = session->listModule();
        // The map holds QPointers, so a scan window that was deleted reads as null and a new one
        // takes its entry; an existing one is only brought to the front.
        if (ScanWindow *open = m_scans.value(module))
            return WindowSetup::bringToFront(open);
        const QList<Account> accounts = AccountList::accounts(*session->qLookup, module);
        if (const QString unusable = AccountList::unusableKeys(accounts); !unusable.isEmpty())
            return ErrorBoxes::inform(this, unusable);
        // This window is the parent, so a scan still open is deleted along with it.
        auto *window = new ScanWindow(session->con.connectionString(), module, accounts, this);
        connect(window, &ScanWindow::accountChosen, this, &TformMain::showAccount);
        connect(window, &ScanWindow::allocationsChosen, this, &TformMain::showAllocations);
        m_scans.insert(module, window);
        window->show();
    });
}

void TformMain::showAccount(const QString &module, const QString &key)
{
    raise();
    activateWindow();
    // The window's statement under way has the word; its status says how to stop it.
    if (session->running())
        return QApplication::beep();
    // The box is set only to agree with what runs: goToAccount gets module and key directly.
    const int index = AccountList::moduleIndex(module);
    cbModule->setCurrentIndex(index);
    cbModule->setEditText(cbModule->itemText(index));
    ErrorBoxes::runGuarded(this, [&] {
        if (const QString refusal = session->goToAccount(module, key); !refusal.isEmpty())
            ErrorBoxes::inform(this, refusal);
    });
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
    // The action can fire with no current cell, and there may be no finding yet or a failed one;
    // in each case nothing opens.
    const std::optional<ResultStatus::Finding> &finding = session->finding();
    if (index.isValid() && finding && !finding->failed)
        showAllocations({}, finding->account, session->transactionOfRow(index.row()));
}

void TformMain::showCurrentAccount()
{
    // QComboBox keeps activated for a user's choice and does not emit it from setCurrentIndex, so
    // showing the current record does not set it again.
    wwDBLookupCombo1->setCurrentIndex(session->qLookup->currentRow());
}

void TformMain::accountsChanged()
{
    // rowCount is asked only of an open query. An empty list leaves nothing to scan, so the button
    // goes off again.
    btnAllAccounts->setEnabled(session->qLookup->isOpen()
                               && session->qLookup->rowCount() > 0);
    showCurrentAccount();
}

void TformMain::showStatus()
{
    const ResultStatus::Text text = session->status();
    // setStatus may emit tooNarrowChanged and so run showStatusLine before the next line. That
    // signal comes only on a change, so the line's text is set here as well, or it would keep the
    // previous sentence.
    lblStatus->setStatus(text.brief, text.full, text.whole);
    lblStatusLine->setText(text.full);
}

// Where the status beside "GO" cannot show its figures whole, the status line
// below the grid shows the whole sentence.
void TformMain::showStatusLine(bool shown)
{
    MainLayout::showStatusLine(this, lblStatusLine, shown, lblStatus->fullText());
    // Laid out here too, because a window that is not yet shown gets its resize event only later.
    MainLayout::layOut(this, wwDBGrid1, lblStatus, lblStatusLine);
}

// While a statement runs, nothing else can start one; the grid stays usable. What
// failed is shown once it has ended.
void TformMain::sessionStateChanged()
{
    const bool running = session->running();
    // With m_wait already set, a further state change during the run leaves the noted focus and
    // the cursor alone. The focus must be noted before the controls are disabled, since Qt takes
    // it away from a disabled widget.
    if (running && !m_wait) {
        m_focusBeforeRun = focusWidget();
        m_wait.emplace();
    }
    for (QWidget *control : std::initializer_list<QWidget *>{cbModule, wwDBLookupCombo1, BitBtn1})
        control->setEnabled(!running);
    if (running)
        return;
    // The wait cursor goes before any message box opens, and the focus returns after the controls
    // are enabled, as a disabled widget cannot take it. The QPointer is null if that widget was
    // deleted meanwhile.
    m_wait.reset();
    if (m_focusBeforeRun)
        m_focusBeforeRun->setFocus();
    if (session->state() == Session::State::Failed)
        ErrorBoxes::showUnhandled(this, session->message());
    else if (!session->notice().isEmpty())
        ErrorBoxes::inform(this, session->notice());
}

// A window with a statement under way closes once it has stopped.
void TformMain::closeEvent(QCloseEvent *event)
{
    if (!session->running())
        return QWidget::closeEvent(event);
    event->ignore();
    // The close is queued so that the session's callback can return before the window goes. It
    // leads back into closeEvent, which lets it through once the session no longer runs.
    session->stopThen(
        [this] { QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); });
}

void TformMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // This also gives lblStatus its new width, at which it chooses its text again.
    MainLayout::layOut(this, wwDBGrid1, lblStatus, lblStatusLine);
}
