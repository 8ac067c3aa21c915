#include "DBConnect/TformDBConnect.h"

#include "data/Connection.h"
#include "data/ServerAddress.h"
#include "DBConnect/ConnectionEditor.h"
#include "DBConnect/DoubleClickFilter.h"
#include "DBConnect/DropDownKeyFilter.h"
#include "DBConnect/IdleEvents.h"
#include "DBConnect/SelectedConnection.h"
#include "FDUtils/DatabaseNames.h"
#include "StrUtils/StrUtils.h"
#include "widgets/ErrorBoxes.h"
#include "widgets/WaitCursor.h"
#include "widgets/WindowSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

QPointer<TformDBConnect> formDBConnect;

using WindowSetup::named;

namespace {

constexpr int trustBoxHeight = 17;

// Lines of a text as a list of strings renders them: a final line break adds no
// empty line.
QStringList linesOf(const QString &text)
{
    return StrUtils::SplitToStringList(QString(text).remove(QLatin1Char('\r')),
                                       QLatin1Char('\n'));
}

void replaceItems(QComboBox *box, const QStringList &items, const QString &text)
{
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

QComboBox *editableCombo(QWidget *parent, const char *name)
{
    auto *box = named(new QComboBox(parent), name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

} // namespace

TformDBConnect::TformDBConnect(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("formDBConnect"));
    setWindowTitle(QStringLiteral("SQL Connection"));
    WindowSetup::useWindowFont(this);
    // Taller than the page's own controls need by the height of the certificate's
    // tick box, which the page would not hold otherwise.
    setFixedSize(223, 266 + trustBoxHeight);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    move(screen.center() - rect().center());

    createControls();
    arrangeTabOrder();
    connectHandlers();
}

TformDBConnect::~TformDBConnect() = default;

void TformDBConnect::createControls()
{
    pnlButtons = named(new QWidget(this), "pnlButtons");
    pnlButtons->setGeometry(0, 231 + trustBoxHeight, 223, 35);
    btnOK = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                                  QStringLiteral("OK"), pnlButtons), "btnOK");
    btnOK->setGeometry(0, 0, 75, 35);
    btnCancel = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                      QStringLiteral("Cancel"), pnlButtons), "btnCancel");
    btnCancel->setGeometry(75, 0, 75, 35);

    pgc1 = named(new QTabWidget(this), "pgc1");
    pgc1->setGeometry(0, 0, 223, 231 + trustBoxHeight);
    tsMSSQL = named(new QWidget, "tsMSSQL");
    pgc1->addTab(tsMSSQL, QStringLiteral("MSSQL"));
    tsODBC = named(new QWidget, "tsODBC");
    pgc1->addTab(tsODBC, QStringLiteral("Other"));
    pgc1->setCurrentIndex(0);
    createMssqlPage();

    mmoConstring = named(new QPlainTextEdit(tsODBC), "mmoConstring");
    auto *odbcLayout = new QVBoxLayout(tsODBC);
    odbcLayout->setContentsMargins(0, 0, 0, 0);
    odbcLayout->addWidget(mmoConstring);

    envts1 = named(new IdleEvents(this), "envts1");
}

// One column of top-aligned controls, 215 wide: a hidden control takes no room,
// a shown one sits directly below the one before it.
void TformDBConnect::createMssqlPage()
{
    lbl1 = named(new QLabel(QStringLiteral("Server"), tsMSSQL), "lbl1");
    cbbServername = editableCombo(tsMSSQL, "cbbServername");
    cbdefaultport = named(new QCheckBox(QStringLiteral("Custom Port"), tsMSSQL),
                          "cbdefaultport");
    seCustomPort = named(new QSpinBox(tsMSSQL), "seCustomPort");
    seCustomPort->setRange(1, 65535);
    seCustomPort->setValue(defaultSqlServerPort);
    cbAuthentication = named(new QCheckBox(QStringLiteral("Windows Authentication"), tsMSSQL),
                             "cbAuthentication");
    lblUSername = named(new QLabel(QStringLiteral("Username"), tsMSSQL), "lblUSername");
    edtUSername = named(new QLineEdit(tsMSSQL), "edtUSername");
    lblPassword = named(new QLabel(QStringLiteral("Password"), tsMSSQL), "lblPassword");
    edtPassword = named(new QLineEdit(tsMSSQL), "edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    lblDBName = named(new QLabel(QStringLiteral("Database"), tsMSSQL), "lblDBName");
    cbbDbNames = editableCombo(tsMSSQL, "cbbDbNames");
    cbbDbNames->setEditText(QStringLiteral("master"));
    cbTrustServerCertificate = named(
        new QCheckBox(QStringLiteral("Trust server certificate"), tsMSSQL),
        "cbTrustServerCertificate");
    cbTrustServerCertificate->setToolTip(QStringLiteral(
        "Connect without checking the server's certificate: for a server you know whose "
        "certificate no authority of this machine vouches for (a self-signed one). The "
        "connection stays encrypted."));

    auto *column = new QVBoxLayout(tsMSSQL);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QList<QPair<QWidget *, int>> rows = {
        {lbl1, 13}, {cbbServername, 21}, {cbdefaultport, 17}, {seCustomPort, 21},
        {cbAuthentication, 17}, {lblUSername, 13}, {edtUSername, 21}, {lblPassword, 13},
        {edtPassword, 21}, {lblDBName, 13}, {cbbDbNames, 21},
        {cbTrustServerCertificate, trustBoxHeight}};
    for (const auto &[widget, height] : rows) {
        widget->setFixedSize(215, height);
        column->addWidget(widget, 0, Qt::AlignLeft);
    }
    column->addStretch();
}

// The buttons come first, then the pages, in the order they are created; on the
// "MSSQL" page the order runs from the certificate's tick box at the bottom up to the
// server box at the top.
void TformDBConnect::arrangeTabOrder()
{
    const QList<QWidget *> page = {cbTrustServerCertificate, cbbDbNames, edtPassword,
                                   edtUSername, cbAuthentication, seCustomPort,
                                   cbdefaultport, cbbServername};
    for (qsizetype i = 1; i < page.size(); ++i)
        QWidget::setTabOrder(page[i - 1], page[i]);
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
}

void TformDBConnect::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TformDBConnect::createConnection()
{
    if (!con)
        con = std::make_unique<Connection>();
}

void TformDBConnect::FormShow()
{
    createConnection();
    cbTrustServerCertificate->setChecked(false);
    if (!currentconnection.isEmpty()) {
        QStringList params = con->params();
        const ReadBackResult readBack =
            ReadConnectionParams(params, currentconnection, specifydb, pageInputs());
        con->setParams(params);
        showPageInputs(readBack.inputs);
        mmoConstring->setPlainText(readBack.memoText);
        if (readBack.databaseFixed)
            cbbDbNames->setEnabled(false);
        return;
    }
    cbbDbNames->setEditText(IncludeSystem ? QStringLiteral("master")
                                          : QStringLiteral("Please select"));
    if (!specifydb.isEmpty()) {
        cbbDbNames->setEditText(specifydb);
        cbbDbNames->setEnabled(false);
    }
}

void TformDBConnect::envts1Idle()
{
    if (pgc1->currentIndex() != 0)
        return;
    const bool showPort = cbdefaultport->isChecked();
    if (seCustomPort->isHidden() == showPort)
        seCustomPort->setVisible(showPort);
    const bool showCredentials = !cbAuthentication->isChecked();
    if (edtUSername->isHidden() == showCredentials) {
        const QList<QWidget *> credentials = {lblUSername, edtUSername, lblPassword,
                                              edtPassword};
        for (QWidget *widget : credentials)
            widget->setVisible(showCredentials);
    }
}

void TformDBConnect::btnOKClick()
{
    ErrorBoxes::runGuarded(this, [this] {
        if (con->connected())
            con->disconnect();
        switch (pgc1->currentIndex()) {
        case 0:
            con->setParams(BuildConnectionParams(pageInputs(), ApplicationName));
            break;
        case 1:
            con->setParams(linesOf(mmoConstring->toPlainText()));
            break;
        default:
            return;
        }
        prove();
    });
}

// Connects once with con's parameters; only a connection that worked is kept.
void TformDBConnect::prove()
{
    const std::shared_ptr<Connection> trial = copyOfConnection();
    try {
        if (!attempt([trial] {
                trial->connect();
                trial->disconnect();
            })) {
            return;
        }
    } catch (const std::exception &error) {
        ErrorBoxes::showError(this, QStringLiteral("Cannot Connect to Connection"),
                              ErrorBoxes::messageOf(error));
        return;
    }
    PARAMS = con->connectionString();
    SelectedConnectionString = PARAMS;
    accept();
}

// A connection attempt is made on a connection of its own, so that a dialog
// closed meanwhile can leave it behind.
std::shared_ptr<Connection> TformDBConnect::copyOfConnection() const
{
    auto copy = std::make_shared<Connection>();
    copy->setParams(con->params());
    copy->setLoginTimeout(con->loginTimeout());
    return copy;
}

// Runs work off the dialog's thread under the wait cursor; the dialog keeps
// answering, and "OK" waits. Returns false when the dialog was closed meanwhile:
// work goes on unobserved and its outcome is thrown away.
bool TformDBConnect::attempt(const std::function<void()> &work)
{
    const WaitCursor wait;
    btnOK->setEnabled(false);
    const auto enableOk = qScopeGuard([this] { btnOK->setEnabled(true); });
    if (m_attempt.run(work))
        return true;
    done(m_closedWith);
    return false;
}

void TformDBConnect::btnCancelClick()
{
    PARAMS.clear();
    reject();
}

void TformDBConnect::FormClose()
{
    setAttribute(Qt::WA_DeleteOnClose);
}

// Closing while an attempt runs lets go of it at once; the handler that waits for
// it closes the dialog then, so that the dialog is not freed under it.
void TformDBConnect::done(int result)
{
    if (m_attempt.running()) {
        m_closedWith = result;
        m_attempt.abandon();
        return;
    }
    FormClose();
    QDialog::done(result);
}

void TformDBConnect::mmoConstringDblClick()
{
    ErrorBoxes::runGuarded(this, [this] {
        createConnection();
        mmoConstring->setPlainText(con->connectionString());
        if (!ConnectionEditor::edit(*con, QStringLiteral("Velmora Connection"), this))
            return;
        mmoConstring->setPlainText(con->params().join(QLatin1Char('\n')));
        con->setParams(linesOf(mmoConstring->toPlainText()));
        const WaitCursor wait;
        con->connect();
    });
}

void TformDBConnect::cbbServernameDblClick()
{
    ErrorBoxes::runGuarded(this, [this] {
        listServers();
        if (cbbServername->count() > 0) {
            cbbServername->showPopup();
            return;
        }
        // Under the box, for ten seconds or until the next key.
        QToolTip::showText(cbbServername->mapToGlobal(QPoint(0, cbbServername->height())),
                           ServerDiscovery::nothingAnswered(discoveryWaitMs), cbbServername,
                           {}, 10000);
    });
}

// The list is cleared first; after a failure it holds the servers found before it.
void TformDBConnect::listServers()
{
    QStringList names;
    const auto fill = qScopeGuard(
        [&] { replaceItems(cbbServername, names, cbbServername->currentText()); });
    const WaitCursor wait;
    ListSQLServers(names, discoveryTargets, discoveryWaitMs);
}

// One attempt at a time: "OK" is disabled meanwhile, and so is this.
void TformDBConnect::cbb1DblClick()
{
    if (m_attempt.running())
        return;
    ErrorBoxes::runGuarded(this, [this] {
        if (con->connected())
            con->disconnect();
        con->setParams(BuildListingParams(pageInputs(), ApplicationName));
        const std::shared_ptr<Connection> listing = copyOfConnection();
        const auto names = std::make_shared<QString>();
        try {
            if (!attempt([listing, names, includeSystem = IncludeSystem] {
                    *names = GetDatabaseNames(*listing, includeSystem);
                })) {
                return;
            }
        } catch (const std::exception &error) {
            con->adopt(listing->link());
            ErrorBoxes::showError(this, QStringLiteral("Cannot Retrieve Database names"),
                                  ErrorBoxes::messageOf(error));
            return;
        }
        // The list leaves its connection open, as the dialog's own.
        con->adopt(listing->link());
        replaceItems(cbbDbNames, linesOf(*names), QString());
        cbbDbNames->showPopup();
    });
}

MssqlPageInputs TformDBConnect::pageInputs() const
{
    MssqlPageInputs inputs;
    inputs.server = cbbServername->currentText();
    inputs.customPort = cbdefaultport->isChecked();
    inputs.portText = seCustomPort->text();
    inputs.windowsAuthentication = cbAuthentication->isChecked();
    inputs.user = edtUSername->text();
    inputs.password = edtPassword->text();
    inputs.database = cbbDbNames->currentText();
    inputs.trustServerCertificate = cbTrustServerCertificate->isChecked();
    return inputs;
}

void TformDBConnect::showPageInputs(const MssqlPageInputs &inputs)
{
    cbbServername->setEditText(inputs.server);
    cbdefaultport->setChecked(inputs.customPort);
    seCustomPort->setValue(inputs.portText.toInt());
    cbAuthentication->setChecked(inputs.windowsAuthentication);
    edtUSername->setText(inputs.user);
    edtPassword->setText(inputs.password);
    cbbDbNames->setEditText(inputs.database);
}
