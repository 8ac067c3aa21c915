#include "support/MainWindowDriver.h"

#include "frmMain/CloseUpComboBox.h"
#include "frmMain/LookupCombo.h"
#include "frmMain/TformMain.h"
#include "support/DialogDriver.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QTest>

namespace TestSupport {

void showConnected(TformMain &window, ModalWatcher &watcher, const PageValues &values)
{
    answerPrompt(watcher, values);
    window.show();
}

namespace {

void pick(QComboBox *box, int row)
{
    box->showPopup();
    QAbstractItemView *list = box->view();
    list->setCurrentIndex(list->model()->index(row, box->modelColumn()));
    QTest::keyClick(list, Qt::Key_Return);
    QCoreApplication::sendPostedEvents();
}

} // namespace

void chooseModule(TformMain &window, int index)
{
    pick(window.cbModule, index);
}

void chooseAccount(TformMain &window, int row)
{
    pick(window.wwDBLookupCombo1, row);
}

} // namespace TestSupport
