/*
 * Lets the user enter a SQL connection, as fields or as parameter lines, and closes with OK only
 * once that connection has been proved. The click slots only start work in session or discovery;
 * the outcome comes back through sessionStateChanged and discoveryStateChanged, which update the
 * busy state, fill the lists, report errors or accept the dialog. Both sessions may run at the
 * same time and share one wait cursor. done() cuts the dialog off from them, so no result reaches
 * it after closing.
 */
#include "DBConnect/TformDBConnect.h"

#include "data/Connection.h"
#include "DBConnect/ConnectionEditor.h"
#include "DBConnect/DBConnectSession.h"
#include "DBConnect/DoubleClickFilter.h"
#include "DBConnect/DropDownKeyFilter.h"
#include "DBConnect/IdleEvents.h"
#include "DBConnect/MssqlPage.h"
#include "DBConnect/SelectedConnection.h"
#include "FDUtils/DiscoverySession.h"
#include "StrUtils/StrUtils.h"
#include "widgets/ErrorBoxes.h"
#include "widgets/WindowSetup.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

// A QPointer turns null by itself when the dialog it names is destroyed.
QPointer<TformDBConnect> formDBConnect;

using WindowSetup::named;

namespace {

// Lines of a text as a list of strings renders them: a final line break adds no
// empty line.
QStringList linesOf(const QString &text)
{
    // Dropping CR first makes CR LF and plain LF texts split alike: "a\r\nb\r\n" gives "a" and
    // "b".
    return StrUtils::SplitToStringList(QString(text).remove(QLatin1Char('\r')),
                                       QLatin1Char('\n'));
}

void replaceItems(QComboBox *box, const QStringList &items, const QString &text)
{
    // The order matters: adding items to an empty box can select the first one, so the selection
    // is taken back, and as that empties the edit field, the text is set last.
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

} // namespace

TformDBConnect::TformDBConnect(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
    , session(named(new DBConnectSession(this), "session"))
    , discovery(named(new DiscoverySession(this), "discovery"))
{
    setObjectName(QStringLiteral("formDBConnect"));
    setWindowTitle(QStringLiteral("SQL Connection"));
    WindowSetup::useWindowFont(this);
    setFixedSize(223, 266);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Needs the fixed size set above, as rect() is read here. On a free area of 1920 by 1080 at
    // the origin the centres are (959, 539) and (111, 132), so the dialog goes to (848, 407).
    move(screen.center() - rect().center());

    // The buttons come first, then the pages, in the order they are created.
    createControls();
    // Has to follow createControls, whose pointers it connects.
    connectHandlers();
}

TformDBConnect::~TformDBConnect() = default;

void TformDBConnect::createControls()
{
    // The strip's 35 and the 231 of the pages above it add up to the fixed height of 266.
    pnlButtons = named(new QWidget(this), "pnlButtons");
    pnlButtons->setGeometry(0, 231, 223, 35);
    btnOK = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                                  QStringLiteral("OK"), pnlButtons), "btnOK");
    btnOK->setGeometry(0, 0, 75, 35);
    btnCancel = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                      QStringLiteral("Cancel"), pnlButtons), "btnCancel");
    btnCancel->setGeometry(75, 0, 75, 35);

    pgc1 = named(new QTabWidget(this), "pgc1");
    pgc1->setGeometry(0, 0, 223, 231);
    tsMSSQL = named(new MssqlPage, "tsMSSQL");
    pgc1->addTab(tsMSSQL, QStringLiteral("MSSQL"));
    tsODBC = named(new QWidget, "tsODBC");
    pgc1->addTab(tsODBC, QStringLiteral("Other"));
    pgc1->setCurrentIndex(0);
    tsMSSQL->arrangeTabOrder();
    // Copies the page's control pointers into the dialog's own MssqlControls part, so
    // cbbServername and cbbDbNames name the page's widgets here too. connectHandlers relies on it.
    static_cast<MssqlControls &>(*this) = *tsMSSQL;

    mmoConstring = named(new QPlainTextEdit(tsODBC), "mmoConstring");
    auto *odbcLayout = new QVBoxLayout(tsODBC);
    odbcLayout->setContentsMargins(0, 0, 0, 0);
    odbcLayout->addWidget(mmoConstring);

    envts1 = named(new IdleEvents(this), "envts1");
}

void TformDBConnect::connectHandlers()
{
    connect(btnOK, &QPushButton::clicked, this, &TformDBConnect::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TformDBConnect::btnCancelClick);
    connect(envts1, &IdleEvents::idle, this, &TformDBConnect::envts1Idle);
    connect(new DoubleClickFilter(cbbServername), &DoubleClickFilter::doubleClicked, this,
            &TformDBConnect::cbbServernameDblClick);
    connect(new DoubleClickFilter(cbbDbNames), &DoubleClickFilter::doubleClicked, this,
            &TformDBConnect::cbb1DblClick);
    connect(new DoubleClickFilter(mmoConstring), &DoubleClickFilter::doubleClicked, this,
            &TformDBConnect::mmoConstringDblClick);
    connect(new DropDownKeyFilter(cbbServername), &DropDownKeyFilter::dropDownAsked, this,
            &TformDBConnect::cbbServernameDblClick);
    connect(new DropDownKeyFilter(cbbDbNames), &DropDownKeyFilter::dropDownAsked, this,
            &TformDBConnect::cbb1DblClick);
    connect(session, &Session::stateChanged, this, &TformDBConnect::sessionStateChanged);
    connect(discovery, &Session::stateChanged, this, &TformDBConnect::discoveryStateChanged);
}

void TformDBConnect::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window; filling in again then would overwrite what the user has typed.
    if (!event->spontaneous())
        FormShow();
}

void TformDBConnect::FormShow()
{
    // A connection string to pre-fill from takes precedence: the return below skips the defaults,
    // and specifydb is handed to ReadConnectionParams instead.
    if (!currentconnection.isEmpty()) {
        QStringList params = session->con.params();
        const ReadBackResult readBack =
            ReadConnectionParams(params, currentconnection, specifydb, tsMSSQL->inputs());
        session->con.setParams(params);
        tsMSSQL->setInputs(readBack.inputs);
        mmoConstring->setPlainText(readBack.memoText);
        if (readBack.databaseFixed)
            cbbDbNames->setEnabled(false);
        return;
    }
    cbbDbNames->setEditText(IncludeSystem ? QStringLiteral("master")
                                          : QStringLiteral("Please select"));
    // Overrides the text just set: with IncludeSystem and specifydb "Sales" the box shows "Sales",
    // disabled.
    if (!specifydb.isEmpty()) {
        cbbDbNames->setEditText(specifydb);
        cbbDbNames->setEnabled(false);
    }
}

void TformDBConnect::envts1Idle()
{
    if (pgc1->currentIndex() == 0)
        tsMSSQL->followTicks();
}

// Connects once with the page's (or the memo's) parameters; only a connection that
// worked is kept, once the session says so.
void TformDBConnect::btnOKClick()
{
    switch (pgc1->currentIndex()) {
    case 0:
        // This only starts the proof; sessionStateChanged later accepts the dialog or shows the
        // error.
        return session->prove(BuildConnectionParams(tsMSSQL->inputs(), ApplicationName));
    case 1:
        return session->prove(linesOf(mmoConstring->toPlainText()));
    default:
        return;
    }
}

void TformDBConnect::btnCancelClick()
{
    // Only the dialog's own string is cleared. SelectedConnectionString keeps the value of an
    // earlier OK, which PromptConnection then still returns.
    PARAMS.clear();
    reject();
}

void TformDBConnect::FormClose()
{
    setAttribute(Qt::WA_DeleteOnClose);
}

// Every way of closing ends here, also while a session runs: the dialog hears no
// more of it, and it ends unobserved.
void TformDBConnect::done(int result)
{
    // Without this a run that ends later would still call the state handlers and could open an
    // error box for a closed dialog. As showBusy is then no longer called either, the wait cursor
    // has to be given back here.
    session->disconnect(this);
    discovery->disconnect(this);
    qApp->removeEventFilter(this);
    m_wait.reset();
    // Sets the delete-on-close attribute, which must be in place before QDialog::done closes the
    // window.
    FormClose();
    QDialog::done(result);
}

void TformDBConnect::mmoConstringDblClick()
{
    Connection &con = session->con;
    // The memo shows the connection's present string while the editor is open, and keeps it when
    // the editor is cancelled.
    mmoConstring->setPlainText(con.connectionString());
    if (!ConnectionEditor::edit(con, QStringLiteral("Velmora Connection"), this))
        return;
    mmoConstring->setPlainText(con.params().join(QLatin1Char('\n')));
    // Success here neither closes the dialog nor sets PARAMS; that still takes an OK.
    session->connectWith(linesOf(mmoConstring->toPlainText()));
}

void TformDBConnect::cbbServernameDblClick()
{
    // While a discovery runs this starts no second one, and the double-click only shows the tip
    // again. With a wait of 2000 ms the tip may stay 7000 ms, so it outlasts the listening and is
    // hidden by discoveryStateChanged.
    discovery->start();
    // The wait cursor alone does not say what is awaited.
    if (discovery->running())
        showServerTip(QStringLiteral("Looking for SQL Servers\u2026"), discovery->waitMs + 5000);
}

// Under the server box, until the time given or the next key.
void TformDBConnect::showServerTip(const QString &text, int ms)
{
    QToolTip::showText(cbbServername->mapToGlobal(QPoint(0, cbbServername->height())), text,
                       cbbServername, {}, ms);
    // The tooltip hides itself on any key and lets the key go on, so Esc would
    // close the dialog too: the dialog looks first, as the last filter installed.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
}

bool TformDBConnect::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the application and sees events of other objects too, so watched may be
    // no widget at all, or belong to another window such as an error box, whose Esc must pass. The
    // event type is tested before the cast to QKeyEvent.
    const auto *widget = qobject_cast<QWidget *>(watched);
    if (event->type() == QEvent::KeyPress && QToolTip::isVisible() && widget
        && widget->window() == this
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        QToolTip::hideText();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TformDBConnect::cbb1DblClick()
{
    // The names arrive in sessionStateChanged, under Task::ListDatabases.
    session->listDatabases(BuildListingParams(tsMSSQL->inputs(), ApplicationName), IncludeSystem);
}

// "OK" waits while the connection is in use; the wait cursor shows while anything runs.
void TformDBConnect::showBusy()
{
    btnOK->setEnabled(!session->running());
    // The cursor goes only when both sessions are idle. If a database list ends while a discovery
    // still runs, m_wait stays as it is, and the end of the discovery resets it.
    if (!session->running() && !discovery->running())
        m_wait.reset();
    else if (!m_wait)
        m_wait.emplace();
}

// What a proof, a list or a connect ends with.
void TformDBConnect::sessionStateChanged()
{
    // Runs on every state change, also the start of a run, so it comes before the return for
    // states that are not an end.
    showBusy();
    const bool failed = session->state() == Session::State::Failed;
    if (!failed && session->state() != Session::State::Finished)
        return;
    switch (session->task()) {
    case DBConnectSession::Task::Prove:
        if (failed) {
            return ErrorBoxes::showError(this, QStringLiteral("Cannot Connect to Connection"),
                                         session->message());
        }
        // Both strings must be stored before accept(), because PromptConnection reads
        // SelectedConnectionString as soon as exec() returns.
        PARAMS = session->con.connectionString();
        SelectedConnectionString = PARAMS;
        return accept();
    case DBConnectSession::Task::ListDatabases:
        if (failed) {
            return ErrorBoxes::showError(this, QStringLiteral("Cannot Retrieve Database names"),
                                         session->message());
        }
        // The empty text leaves no database chosen until the user picks one, whereas the server
        // box keeps its text when its list is replaced.
        replaceItems(cbbDbNames, linesOf(session->databaseNames()), QString());
        return cbbDbNames->showPopup();
    case DBConnectSession::Task::Connect:
        if (failed)
            ErrorBoxes::showUnhandled(this, session->message());
        return;
    case DBConnectSession::Task::None:
        return;
    }
}

// The list is cleared first; after a failure it holds the servers found before it.
void TformDBConnect::discoveryStateChanged()
{
    showBusy();
    const Session::State state = discovery->state();
    if (state != Session::State::Finished && state != Session::State::Failed)
        return;
    QToolTip::hideText();   // the wait is over
    replaceItems(cbbServername, discovery->names(), cbbServername->currentText());
    if (state == Session::State::Failed)
        return ErrorBoxes::showUnhandled(this, discovery->message());
    // An empty list has nothing to drop down, so a tip under the box says for ten seconds that no
    // server answered.
    if (cbbServername->count() > 0)
        return cbbServername->showPopup();
    showServerTip(ServerDiscovery::nothingAnswered(discovery->waitMs), 10000);
}
