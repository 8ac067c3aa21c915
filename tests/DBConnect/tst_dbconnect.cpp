// The "SQL Connection" dialog and PromptConnection, driven offscreen through the
// real stack (our ODBC layer -> unixODBC -> FreeTDS -> TCP) to the TDS test server.

#include "data/Connection.h"
#include "DBConnect/ConnectionEditor.h"
#include "DBConnect/DBConnectSession.h"
#include "DBConnect/TformDBConnect.h"
#include "FDUtils/PromptConnection.h"
#include "support/AccountingServer.h"
#include "support/DialogDriver.h"
#include "support/ModalWatcher.h"
#include "support/SessionWait.h"
#include "sessions/BackgroundTask.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using namespace TestSupport;

// Needed for the PageValues column in failedOkThenCorrected_data(), which is stored and fetched by
// its meta-type.
Q_DECLARE_METATYPE(TestSupport::PageValues)

// States of "Custom Port" and "Windows Authentication", applied one after another.
using Ticks = QList<QPair<bool, bool>>;

namespace {

// Given to PromptConnection as application name, and expected again in the connection string and
// in the server's record of the login.
const QString appName = QStringLiteral("Allocation Checker");

// Everything a person can see on the "MSSQL" page, to tell whether it changed.
QStringList pageState(const TformDBConnect &dialog)
{
    // Flags become "0" or "1", so that the whole page is one list and a failed comparison names
    // the first entry that differs. The order is that of the page from top to bottom, with the
    // enabled state of the database box last.
    return {dialog.cbbServername->currentText(),
            QString::number(dialog.cbdefaultport->isChecked()),
            dialog.seCustomPort->text(),
            QString::number(dialog.cbAuthentication->isChecked()),
            dialog.edtUSername->text(),
            dialog.edtPassword->text(),
            dialog.cbbDbNames->currentText(),
            QString::number(dialog.cbbDbNames->isEnabled())};
}

// The controls of the page column that are not hidden, with their tops.
QStringList column(const TformDBConnect &dialog)
{
    QStringList shown;
    // The order of this list is the order of the result; a control that has moved shows in the
    // number after the "@".
    const QList<QWidget *> controls = {
        dialog.lbl1, dialog.cbbServername, dialog.cbdefaultport, dialog.seCustomPort,
        dialog.cbAuthentication, dialog.lblUSername, dialog.edtUSername,
        dialog.lblPassword, dialog.edtPassword, dialog.lblDBName, dialog.cbbDbNames};
    for (const QWidget *control : controls) {
        // isHidden() asks whether the control itself was hidden. isVisible() would also be false
        // for all of them while the other tab is in front, which one row of column_data() relies
        // on not happening.
        if (!control->isHidden())
            shown << QStringLiteral("%1@%2").arg(control->objectName()).arg(control->y());
    }
    return shown;
}

// A dialog shown the way PromptConnection shows it, without the modal loop.
QPointer<TformDBConnect> showDialog(bool includeSystem = false, const QString &fixedDb = {},
                                    const QString &prefill = {})
{
    // The pointer is a QPointer, so a test that holds it sees null once the dialog is gone.
    QPointer<TformDBConnect> dialog = new TformDBConnect;
    // These three are the dialog's inputs and are set before show(), as the first display already
    // depends on them.
    dialog->IncludeSystem = includeSystem;
    dialog->specifydb = fixedDb;
    dialog->currentconnection = prefill;
    dialog->show();
    // The dialog arranges its controls when it becomes idle. Without this wait the port box, for
    // one, would not be hidden yet.
    runUntilIdle();
    return dialog;
}

// Carries out pending deleteLater() calls at once, for all objects. Between the steps of a test no
// event loop is running that would do so.
void freeClosedDialogs()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestDbConnect : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after every test, and for a test with a table
    // before and after every row.
    void init();
    void cleanup();

    void windowAndControls();
    void tabOrder();
    void column_data();
    void column();
    void databaseBoxAtStart_data();
    void databaseBoxAtStart();
    void prefilledFromConnectionString();

    void typicalRoad();
    void failedOkThenCorrected_data();
    void failedOkThenCorrected();
    void okFromOtherPage();
    void closingWithoutOk_data();
    void closingWithoutOk();
    void closedDuringSilentLogin_data();
    void closedDuringSilentLogin();
    void earlierOkStillCounts();

    void connectionEditor_data();
    void connectionEditor();

private:
    std::unique_ptr<AccountingServer> m_server;
    // The dialog made by showDialog(), kept here so that cleanup() can delete it even when a
    // failed check has left the test early. Tests that go through PromptConnection do not set it.
    QPointer<TformDBConnect> m_dialog;
};

// The selected string is global and outlives a dialog. Left over from an earlier test it would
// make a cancelled prompt look valid, as earlierOkStillCounts() shows.
void TestDbConnect::init()
{
    SelectedConnectionString.clear();
}

// Deleting a null pointer does nothing, so this also suits tests without a dialog of their own.
// Dialogs closed by PromptConnection wait for their deferred deletion, which the second line
// completes.
void TestDbConnect::cleanup()
{
    delete m_dialog;
    freeClosedDialogs();
}

// Pins the look of a freshly opened dialog to the pixel: size, places, captions and starting
// values. Any change of the layout has to be repeated here.
void TestDbConnect::windowAndControls()
{
    m_dialog = showDialog();
    TformDBConnect &dialog = *m_dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("formDBConnect"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("SQL Connection"));
    QCOMPARE(dialog.size(), QSize(223, 266));
    // Equal limits mean that the window cannot be resized.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QCOMPARE(dialog.windowType(), Qt::Tool);
    QCOMPARE(dialog.font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(dialog.font().pixelSize(), 11);

    // Centred on the screen, give or take the window frame.
    const QPoint offCentre =
        dialog.geometry().center() - dialog.screen()->availableGeometry().center();
    // The Manhattan length adds the horizontal and vertical distance, so 20 pixels is the
    // allowance for both together.
    QVERIFY2(offCentre.manhattanLength() <= 20, qPrintable(QString::number(offCentre.x())));

    // The pages take the upper 231 pixels and the button row the remaining 35, which makes up the
    // height of 266.
    QCOMPARE(dialog.pnlButtons->geometry(), QRect(0, 231, 223, 35));
    QCOMPARE(dialog.btnOK->geometry(), QRect(0, 0, 75, 35));
    QCOMPARE(dialog.btnOK->text(), QStringLiteral("OK"));
    QCOMPARE(dialog.btnCancel->geometry(), QRect(75, 0, 75, 35));
    QCOMPARE(dialog.btnCancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(dialog.pgc1->geometry(), QRect(0, 0, 223, 231));
    QCOMPARE(dialog.pgc1->count(), 2);
    QCOMPARE(dialog.pgc1->currentIndex(), 0);
    QCOMPARE(dialog.pgc1->widget(0), dialog.tsMSSQL);
    QCOMPARE(dialog.pgc1->tabText(0), QStringLiteral("MSSQL"));
    QCOMPARE(dialog.pgc1->widget(1), dialog.tsODBC);
    QCOMPARE(dialog.pgc1->tabText(1), QStringLiteral("Other"));
    // A dialog opened directly shows both tabs. Hiding the second is a choice made through the
    // last argument of PromptConnection; see closingWithoutOk().
    QVERIFY(dialog.pgc1->isTabVisible(1));
    QCOMPARE(dialog.mmoConstring->parentWidget(), dialog.tsODBC);

    QCOMPARE(dialog.lbl1->text(), QStringLiteral("Server"));
    QCOMPARE(dialog.cbdefaultport->text(), QStringLiteral("Custom Port"));
    QVERIFY(!dialog.cbdefaultport->isChecked());
    QCOMPARE(dialog.seCustomPort->value(), 1433);
    QCOMPARE(dialog.cbAuthentication->text(), QStringLiteral("Windows Authentication"));
    QVERIFY(!dialog.cbAuthentication->isChecked());
    QCOMPARE(dialog.lblUSername->text(), QStringLiteral("Username"));
    QCOMPARE(dialog.lblPassword->text(), QStringLiteral("Password"));
    QCOMPARE(dialog.edtPassword->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog.lblDBName->text(), QStringLiteral("Database"));
    QVERIFY(dialog.cbbServername->isEditable());
    QVERIFY(dialog.cbbDbNames->isEditable());
    QVERIFY(!dialog.session->con.connected());   // the dialog's own connection

    // Every control a test or a person needs is found by its name.
    for (const char *name : {"pnlButtons", "btnOK", "btnCancel", "pgc1", "tsMSSQL", "tsODBC",
                             "mmoConstring", "lbl1", "cbbServername", "cbdefaultport",
                             "seCustomPort", "cbAuthentication", "lblUSername",
                             "edtUSername", "lblPassword", "edtPassword", "lblDBName",
                             "cbbDbNames", "envts1", "session", "discovery"}) {
        // findChild() searches by object name through all levels. The name is also the failure
        // message, so the missing control is named at once.
        QVERIFY2(dialog.findChild<QObject *>(QLatin1String(name)), name);
    }
}

// Qt links the widgets of a window in a ring. The walk starts at btnOK and goes round once, so the
// result begins there whichever widget has the focus.
void TestDbConnect::tabOrder()
{
    m_dialog = showDialog();
    const QStringList expected = {
        "btnOK", "btnCancel", "pgc1", "cbbDbNames", "edtPassword", "edtUSername",
        "cbAuthentication", "seCustomPort", "cbdefaultport", "cbbServername", "mmoConstring"};
    QStringList chain;
    QWidget *widget = m_dialog->btnOK;
    do {
        // The ring also holds widgets outside the expected list, and these are passed over; only
        // the order of the listed ones counts. A name is taken once, at its first place.
        if (expected.contains(widget->objectName()) && !chain.contains(widget->objectName()))
            chain << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != m_dialog->btnOK);
    QCOMPARE(chain, expected);
}

// Every shown entry is a control's name and its top. Hidden controls take no room, so those below
// move up: the port box is worth 21 pixels (51 to 72) and the four credential controls 68 (136 to
// 68 for lblDBName).
void TestDbConnect::column_data()
{
    QTest::addColumn<Ticks>("ticks");   // Custom Port, Windows Auth.
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("shown");

    const QStringList atStart = {"lbl1@0", "cbbServername@13", "cbdefaultport@34",
                                 "cbAuthentication@51", "lblUSername@68", "edtUSername@81",
                                 "lblPassword@102", "edtPassword@115", "lblDBName@136",
                                 "cbbDbNames@149"};
    QTest::newRow("first idle hides the port box") << Ticks{} << 0
                                                   << atStart;
    QTest::newRow("custom port shows it under its check box")
        << Ticks{{true, false}} << 0
        << QStringList{"lbl1@0", "cbbServername@13", "cbdefaultport@34", "seCustomPort@51",
                       "cbAuthentication@72", "lblUSername@89", "edtUSername@102",
                       "lblPassword@123", "edtPassword@136", "lblDBName@157",
                       "cbbDbNames@170"};
    QTest::newRow("windows authentication hides the credentials")
        << Ticks{{false, true}} << 0
        << QStringList{"lbl1@0", "cbbServername@13", "cbdefaultport@34",
                       "cbAuthentication@51", "lblDBName@68", "cbbDbNames@81"};
    // Both effects add up: lblDBName goes from 136 down by 21 for the port box and up by 68 for
    // the credentials, to 89.
    QTest::newRow("both ticked")
        << Ticks{{true, true}} << 0
        << QStringList{"lbl1@0", "cbbServername@13", "cbdefaultport@34", "seCustomPort@51",
                       "cbAuthentication@72", "lblDBName@89", "cbbDbNames@102"};
    QTest::newRow("both cleared again")
        << Ticks{{true, true}, {false, false}} << 0 << atStart;
    // Credentials that were hidden and return must take their old order between the check box and
    // the database, moved down by the port box that appears in the same step.
    QTest::newRow("credentials back in order under the check box")
        << Ticks{{false, true}, {true, false}} << 0
        << QStringList{"lbl1@0", "cbbServername@13", "cbdefaultport@34", "seCustomPort@51",
                       "cbAuthentication@72", "lblUSername@89", "edtUSername@102",
                       "lblPassword@123", "edtPassword@136", "lblDBName@157",
                       "cbbDbNames@170"};
    // The check boxes are ticked here as well, but the arrangement follows them only while the
    // MSSQL page is in front, so the starting column remains.
    QTest::newRow("nothing changes while the Other page is active")
        << Ticks{{true, true}} << 1 << atStart;
}

void TestDbConnect::column()
{
    QFETCH(Ticks, ticks);
    QFETCH(int, page);
    QFETCH(QStringList, shown);

    m_dialog = showDialog();
    // The page is chosen before the ticks, since the row for the Other page tests ticks made while
    // that page is already active.
    m_dialog->pgc1->setCurrentIndex(page);
    for (const auto &[customPort, windowsAuthentication] : ticks) {
        m_dialog->cbdefaultport->setChecked(customPort);
        m_dialog->cbAuthentication->setChecked(windowsAuthentication);
        // Each pair is given its own idle time. Otherwise only the last state would be arranged,
        // and the rows that go there and back would test nothing more than the end state.
        runUntilIdle();
    }
    // Within the class, column alone means the test slot of that name; "::" reaches the helper
    // above.
    QCOMPARE(::column(*m_dialog), shown);
    // Hidden controls are included: whatever is shown or not, each control on the page starts at
    // the left edge and has the same width.
    for (QWidget *control : m_dialog->tsMSSQL->findChildren<QWidget *>(
             Qt::FindDirectChildrenOnly)) {
        QCOMPARE(control->x(), 0);
        QCOMPARE(control->width(), 215);
    }
}

// What the database box shows depends on three things, the strongest first: a fixed database,
// which also disables the box, then a database in the pre-filled string, then the starting text.
void TestDbConnect::databaseBoxAtStart_data()
{
    QTest::addColumn<bool>("includeSystem");
    QTest::addColumn<QString>("fixedDb");
    QTest::addColumn<QString>("prefill");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("without system databases") << false << "" << "" << "Please select" << true;
    QTest::newRow("with system databases") << true << "" << "" << "master" << true;
    QTest::newRow("fixed database") << false << "Acc" << "" << "Acc" << false;
    // With a string given, "Please select" does not appear even without system databases; a string
    // that names no database leaves "master" in the box.
    QTest::newRow("pre-filled without database keeps master")
        << false << "" << "SERVER=srv" << "master" << true;
    QTest::newRow("pre-filled database") << true << "" << "SERVER=srv;DATABASE=acc" << "acc"
                                         << true;
    QTest::newRow("fixed database wins over the pre-filled one")
        << false << "Acc" << "SERVER=srv;DATABASE=other" << "Acc" << false;
}

void TestDbConnect::databaseBoxAtStart()
{
    QFETCH(bool, includeSystem);
    QFETCH(QString, fixedDb);
    QFETCH(QString, prefill);
    QFETCH(QString, text);
    QFETCH(bool, enabled);

    m_dialog = showDialog(includeSystem, fixedDb, prefill);
    QCOMPARE(m_dialog->cbbDbNames->currentText(), text);
    QCOMPARE(m_dialog->cbbDbNames->isEnabled(), enabled);
}

// The string reaches three places: the fields of the page, the memo on the Other page, and the
// parameter list of the dialog's own connection. The braces round the server are gone in all of
// them.
void TestDbConnect::prefilledFromConnectionString()
{
    m_dialog = showDialog(false, {},
                          QStringLiteral("DriverID=MSSQL;SERVER={srv,1450};OSAuthent=Yes;"
                                         "DATABASE=acc"));
    // In the order of pageState(): the two ticks are the second and fourth entries, both set here,
    // and the last one says that the database box is enabled.
    QCOMPARE(pageState(*m_dialog),
             (QStringList{"srv", "1", "1450", "1", "", "", "acc", "1"}));
    QCOMPARE(m_dialog->mmoConstring->toPlainText(),
             QStringLiteral("DriverID=MSSQL\nSERVER=srv,1450\nOSAuthent=Yes\nDATABASE=acc"));
    QCOMPARE(m_dialog->session->con.params(),
             (QStringList{"DriverID=MSSQL", "SERVER=srv,1450", "OSAuthent=Yes",
                          "DATABASE=acc"}));
    // The idle rules follow the pre-filled check boxes.
    QVERIFY(!m_dialog->seCustomPort->isHidden());
    QVERIFY(m_dialog->edtUSername->isHidden());
}

// The plain successful way: fill the page, press OK, log in, and get the connection string back.
void TestDbConnect::typicalRoad()
{
    AccountingServer server;
    ModalWatcher watcher;
    // PromptConnection returns only when the dialog has closed, so the answer must be arranged
    // before the call; the watcher gives it while the dialog is open.
    answerPrompt(watcher, accountingLogin(server));
    const auto box = watcher.closeNextMessageBox();

    const TPDTResult result = PromptConnection(appName, {}, false, {}, true);
    QVERIFY2(!box->seen, qPrintable(box->text));
    QVERIFY(result.Valid);
    // Server and password are in braces because of their "," and ";". Without them the password
    // would end at "se" and the rest would be read as a pair of its own.
    QCOMPARE(result.ConnStr,
             QStringLiteral("DriverID=MSSQL;SERVER={127.0.0.1,%1};"
                            "ApplicationName=Allocation Checker;OSAuthent=No;User_Name=checker;"
                            "Password={se;cret=1};MARS=yes;DATABASE=Accounts")
                 .arg(server.port));
    QCOMPARE(SelectedConnectionString, result.ConnStr);

    const QList<tds::LoginRecord> logins = server.server.logins();
    // OK logs in exactly once. The record shows what the server received, so application, user and
    // database are checked beyond the text of the string.
    QCOMPARE(logins.size(), 1);
    QVERIFY(logins[0].succeeded);
    QCOMPARE(logins[0].application, appName);
    QCOMPARE(logins[0].user, AccountingServer::user);
    QCOMPARE(logins[0].database, AccountingServer::database);

    // The pointer still holds after the call because the dialog is deleted later, not on closing;
    // it must become null when that has happened.
    QVERIFY(formDBConnect);   // closed, freed once the event loop gets to it
    freeClosedDialogs();
    QVERIFY(!formDBConnect);
}

void TestDbConnect::failedOkThenCorrected_data()
{
    QTest::addColumn<PageValues>("wrong");
    QTest::addColumn<QString>("message");

    AccountingServer server;   // only for the values; each row starts its own
    PageValues wrongPassword = accountingLogin(server);
    wrongPassword.password = QStringLiteral("wrong");
    QTest::newRow("wrong password") << wrongPassword
                                    << QStringLiteral("Login failed for user 'checker'.");
    // "Please select" is an ordinary text in an editable box. If it is left there, it is sent as
    // the database name, and the refusal comes from the server.
    PageValues noDatabase = accountingLogin(server);
    noDatabase.database = QStringLiteral("Please select");
    QTest::newRow("Please select left as database")
        << noDatabase
        << QStringLiteral("Cannot open database \"Please select\" requested by the login. "
                          "The login failed.");
}

void TestDbConnect::failedOkThenCorrected()
{
    QFETCH(PageValues, wrong);
    QFETCH(QString, message);

    AccountingServer server;
    // The port in the row belongs to the server that existed while the table was filled. This test
    // has a new one, so the port is replaced or the login would go nowhere.
    wrong.port = server.port;
    ModalWatcher watcher;
    std::shared_ptr<SeenBox> box;
    QStringList before, after;
    bool stayedOpen = false, stayedDisconnected = false;
    QString paramsAfterFailure;
    // Runs while PromptConnection is waiting. A failed QVERIFY here leaves only the lambda and not
    // the test, so most findings are stored in outer variables and checked after the call.
    watcher.onNext<TformDBConnect>([&](TformDBConnect *dialog) {
        fillMssqlPage(*dialog, wrong);
        before = pageState(*dialog);
        // Arranged before the click, because the error box is modal and must find someone to close
        // it.
        box = watcher.closeNextMessageBox();
        dialog->btnOK->click();
        // The login runs in the background; the state of the dialog says something only after the
        // session has finished with it.
        QVERIFY(waitIdle(*dialog->session));
        after = pageState(*dialog);
        stayedOpen = dialog->isVisible();
        stayedDisconnected = !dialog->session->con.connected();
        // Both texts joined, so that one comparison shows that the failure has stored nothing in
        // either.
        paramsAfterFailure = dialog->PARAMS + SelectedConnectionString;
        // Second attempt in the same dialog, now with the right values: a refused login must not
        // stand in the way of a later one.
        fillMssqlPage(*dialog, accountingLogin(server));
        dialog->btnOK->click();
    });

    const TPDTResult result = PromptConnection(appName, {}, false, {}, true);
    // The pointer is checked first, as it stays empty if the dialog was never met.
    QVERIFY(box && box->seen);
    // The server's message first; the driver may add the login failure after it.
    QVERIFY2(box->text.startsWith(QStringLiteral("Cannot Connect to Connection\r\n") + message),
             qPrintable(box->text));
    QCOMPARE(box->icon, QMessageBox::Critical);
    QCOMPARE(box->buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(after, before);
    QVERIFY(stayedOpen);
    QVERIFY(stayedDisconnected);
    QCOMPARE(paramsAfterFailure, QString());

    QVERIFY(result.Valid);
    QVERIFY2(result.ConnStr.endsWith(QStringLiteral("Password={se;cret=1};MARS=yes;"
                                                    "DATABASE=Accounts")),
             qPrintable(result.ConnStr));
    // One refused login and one accepted, in this order.
    QCOMPARE(server.server.logins().size(), 2);
    QVERIFY(server.server.logins().last().succeeded);
}

// With the Other page in front, OK connects with the lines of the memo and not with the fields of
// the MSSQL page.
void TestDbConnect::okFromOtherPage()
{
    AccountingServer server;
    // The memo has no OSAuthent and no MARS line, and the result below has none either: nothing is
    // added to what was typed. The line break at the end makes no empty entry.
    const QString memo = QStringLiteral("DriverID=MSSQL\nSERVER=127.0.0.1,%1\n"
                                        "ApplicationName=Other page\nUser_Name=checker\n"
                                        "Password=se;cret=1\nDATABASE=Accounts\n")
                             .arg(server.port);
    ModalWatcher watcher;
    watcher.onNext<TformDBConnect>([&](TformDBConnect *dialog) {
        dialog->pgc1->setCurrentIndex(1);
        dialog->mmoConstring->setPlainText(memo);
        dialog->btnOK->click();
    });

    // The last argument is false, as the Other tab has to be visible to be used.
    const TPDTResult result = PromptConnection(appName, {}, false, {}, false);
    QVERIFY(result.Valid);
    // The password stands bare on its own line in the memo and gets its braces only in the string,
    // as does the server.
    QCOMPARE(result.ConnStr,
             QStringLiteral("DriverID=MSSQL;SERVER={127.0.0.1,%1};ApplicationName=Other page;"
                            "User_Name=checker;Password={se;cret=1};DATABASE=Accounts")
                 .arg(server.port));
    // The name in the memo counts, not the appName handed to PromptConnection.
    QCOMPARE(server.server.logins().constLast().application, QStringLiteral("Other page"));
}

void TestDbConnect::closingWithoutOk_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("hideOtherPage");

    QTest::newRow("Cancel") << "cancel" << true;
    QTest::newRow("close box") << "close" << true;
    QTest::newRow("Escape") << "escape" << false;
}

// Three ways out of the dialog with the same outcome: no valid result, an empty string, no message
// box and a dialog that is freed.
void TestDbConnect::closingWithoutOk()
{
    QFETCH(QString, how);
    QFETCH(bool, hideOtherPage);

    ModalWatcher watcher;
    const auto box = watcher.closeNextMessageBox();
    bool otherTabVisible = !hideOtherPage;
    watcher.onNext<TformDBConnect>([&](TformDBConnect *dialog) {
        otherTabVisible = dialog->pgc1->isTabVisible(1);
        // A value in the dialog's PARAMS must not leak into the result when the dialog is left
        // without OK.
        dialog->PARAMS = QStringLiteral("stale");
        if (how == QLatin1String("cancel"))
            dialog->btnCancel->click();
        else if (how == QLatin1String("close"))
            dialog->close();
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
    });

    const TPDTResult result = PromptConnection(appName, {}, false, {}, hideOtherPage);
    QVERIFY(!result.Valid);
    QCOMPARE(result.ConnStr, QString());
    // Also checks that the last argument of PromptConnection decides whether the Other tab can be
    // seen.
    QCOMPARE(otherTabVisible, !hideOtherPage);
    QVERIFY2(!box->seen, qPrintable(box->text));
    freeClosedDialogs();
    QVERIFY(!formDBConnect);
}

void TestDbConnect::closedDuringSilentLogin_data()
{
    QTest::addColumn<bool>("closeBox");   // else "Cancel"
    QTest::newRow("Cancel") << false;
    QTest::newRow("close box") << true;
}

// A server that never answers the login: the dialog closes at once and stores
// nothing; the attempt it leaves behind ends later without a word.
void TestDbConnect::closedDuringSilentLogin()
{
    QFETCH(bool, closeBox);
    AccountingServer server;
    // Ten minutes, far longer than the test runs, so the login is certain to be still waiting when
    // the dialog closes.
    server.server.setFaults({.loginDelayMs = 600000});
    ModalWatcher watcher;
    const auto box = watcher.closeNextMessageBox();
    bool okWaited = false;
    watcher.onNext<TformDBConnect>([&](TformDBConnect *dialog) {
        fillMssqlPage(*dialog, accountingLogin(server));
        // Queued before the click, so it runs as soon as events are handled after OK has started
        // the login. With the dialog as context it is dropped if the dialog is gone by then.
        QTimer::singleShot(0, dialog, [&, dialog] {
            // The disabled OK button proves that the login was under way at that moment; without
            // this check a close before the login would pass as well.
            okWaited = !dialog->btnOK->isEnabled();
            if (closeBox)
                dialog->close();
            else
                dialog->btnCancel->click();
        });
        dialog->btnOK->click();
    });

    const TPDTResult result = PromptConnection(appName, {}, false, {}, true);
    QVERIFY(!result.Valid);
    QVERIFY(okWaited);
    QCOMPARE(BackgroundTask::unfinished(), 1);   // the login still waits for its answer
    QCOMPARE(SelectedConnectionString, QString());
    freeClosedDialogs();
    QVERIFY(!formDBConnect);

    // Stopping the server ends the wait of the abandoned login, which then finishes with an error
    // that nobody may see.
    server.server.stop();
    // Keeps handling events until the count is 0, as the attempt ends on its own time.
    QTRY_COMPARE(BackgroundTask::unfinished(), 0);
    // Delivers what the finished attempt may still have posted. Only then do the last two checks
    // mean that no box and no stored string came of it.
    QCoreApplication::sendPostedEvents();
    QVERIFY2(!box->seen, qPrintable(box->text));
    QCOMPARE(SelectedConnectionString, QString());
}

// Cancel does not clear a string selected before: the prompt then returns the earlier one and
// calls it valid. Callers cannot tell from Valid alone that this dialog was confirmed.
void TestDbConnect::earlierOkStillCounts()
{
    SelectedConnectionString = QStringLiteral("DriverID=MSSQL;SERVER=earlier");
    ModalWatcher watcher;
    watcher.onNext<TformDBConnect>([](TformDBConnect *dialog) { dialog->btnCancel->click(); });

    const TPDTResult result = PromptConnection(appName, {}, false, {}, true);
    QVERIFY(result.Valid);
    QCOMPARE(result.ConnStr, QStringLiteral("DriverID=MSSQL;SERVER=earlier"));
}

// passwordPair is used only in the cancelled row, where the memo shows the string; the confirmed
// rows compare it with the list, whether the login succeeds or not.
void TestDbConnect::connectionEditor_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("passwordPair");   // as the connection string carries it
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("error");

    QTest::newRow("cancelled: memo shows the connection string")
        << false << AccountingServer::password << "Password={se;cret=1}" << false << "";
    QTest::newRow("confirmed: memo shows the list, connected")
        << true << AccountingServer::password << "" << true << "";
    QTest::newRow("confirmed, refused: the default handler's box")
        << true << "wrong" << "" << false << "Login failed for user 'checker'.";
}

// A double click on the memo opens the editor for the parameters of the dialog's connection.
// Confirming connects, cancelling does not, and the memo is filled either way.
void TestDbConnect::connectionEditor()
{
    QFETCH(bool, confirm);
    QFETCH(QString, password);
    QFETCH(QString, passwordPair);
    QFETCH(bool, connected);
    QFETCH(QString, error);

    AccountingServer server;
    m_dialog = showDialog();
    m_dialog->pgc1->setCurrentIndex(1);
    const QStringList params = {QStringLiteral("DriverID=MSSQL"),
                                QStringLiteral("SERVER=127.0.0.1,%1").arg(server.port),
                                QStringLiteral("User_Name=checker"),
                                QStringLiteral("Password=") + password};
    // Set on the connection itself and not typed into the memo, so the rows the editor shows must
    // come from the connection.
    m_dialog->session->con.setParams(params);

    ModalWatcher watcher;
    QString caption;
    QStringList rows;
    watcher.onNext<ConnectionEditor>([&](ConnectionEditor *editor) {
        caption = editor->windowTitle();
        rows = editor->params();
        confirm ? editor->accept() : editor->reject();
    });
    const auto box = watcher.closeNextMessageBox();
    // The viewport is the part of a text edit that receives the mouse, so the events go there
    // rather than to the memo itself.
    QTest::mouseDClick(m_dialog->mmoConstring->viewport(), Qt::LeftButton);
    QTest::mouseRelease(m_dialog->mmoConstring->viewport(), Qt::LeftButton);
    // After a confirmed editor the login is still running; its outcome and a possible error box
    // are known only when the session is idle.
    QVERIFY(waitIdle(*m_dialog->session));

    QCOMPARE(caption, QStringLiteral("Velmora Connection"));
    QCOMPARE(rows, params);
    // "+" binds more tightly than "?:", so the password pair is added to the string form only. The
    // list form has the bare password on its own line.
    QCOMPARE(m_dialog->mmoConstring->toPlainText(),
             confirm ? params.join(QLatin1Char('\n'))
                     : QStringLiteral("DriverID=MSSQL;SERVER={127.0.0.1,%1};User_Name=checker;")
                               .arg(server.port) + passwordPair);
    // The editor is confirmed or cancelled without any change, so the parameters stay the same in
    // all rows, also after a refused login.
    QCOMPARE(m_dialog->session->con.params(), params);
    QCOMPARE(m_dialog->session->con.connected(), connected);
    QCOMPARE(box->seen, !error.isEmpty());
    QCOMPARE(box->text, error);
}

// Creates a QApplication, which the widgets of the dialog need, and runs every test slot in it.
QTEST_MAIN(TestDbConnect)
#include "tst_dbconnect.moc"
