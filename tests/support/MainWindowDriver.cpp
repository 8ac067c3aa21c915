/*
 * Drives the main window through its own widgets with clicks and keys, and after each action waits
 * for the window's session to go idle. A QVERIFY that fails in these helpers records the failure
 * but returns only from the helper, so the calling test goes on.
 */
#include "support/MainWindowDriver.h"

#include "frmMain/CloseUpComboBox.h"
#include "frmMain/DiscrepancySession.h"
#include "frmMain/LookupCombo.h"
#include "frmMain/TformMain.h"
#include "support/DialogDriver.h"
#include "support/SessionWait.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

namespace TestSupport {

void showConnected(TformMain &window, ModalWatcher &watcher, const PageValues &values)
{
    answerPrompt(watcher, values);
    window.show();
    QVERIFY(waitIdle(window));
}

bool waitIdle(TformMain &window)
{
    // Calls the overload that takes the session itself.
    return waitIdle(*window.session);
}

void pressGo(TformMain &window)
{
    QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
    QVERIFY(waitIdle(window));
}

namespace {

void pick(TformMain &window, QComboBox *box, int row)
{
    box->showPopup();
    QAbstractItemView *list = box->view();
    list->setCurrentIndex(list->model()->index(row, box->modelColumn()));
    QTest::keyClick(list, Qt::Key_Return);
    // Delivers what the close-up posted before waiting; otherwise the session could still look
    // idle because its work had not begun.
    QCoreApplication::sendPostedEvents();
    QVERIFY(waitIdle(window));
}

} // namespace

void chooseModule(TformMain &window, int index)
{
    pick(window, window.cbModule, index);
}

void chooseAccount(TformMain &window, int row)
{
    pick(window, window.wwDBLookupCombo1, row);
}

} // namespace TestSupport
