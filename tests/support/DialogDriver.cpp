/*
 * Plays the person at the connection dialog: fills its fields from a PageValues and presses OK,
 * either on a dialog at hand or on the next one to run modally. answerPrompt() only registers a
 * handler, so it must be called before the code that opens the dialog.
 */
#include "support/DialogDriver.h"

#include "DBConnect/TformDBConnect.h"
#include "support/ModalWatcher.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace TestSupport {

void fillMssqlPage(TformDBConnect &dialog, const PageValues &values)
{
    dialog.cbbServername->setEditText(values.server);
    dialog.cbdefaultport->setChecked(values.port != 0);
    // With port 0 the spin box keeps the number it had.
    if (values.port != 0)
        dialog.seCustomPort->setValue(values.port);
    dialog.cbAuthentication->setChecked(values.windowsAuthentication);
    dialog.edtUSername->setText(values.user);
    dialog.edtPassword->setText(values.password);
    dialog.cbbDbNames->setEditText(values.database);
    dialog.cbTrustServerCertificate->setChecked(values.trustServerCertificate);
}

void answerPrompt(ModalWatcher &watcher, const PageValues &values)
{
    // The handler runs later from a timer, so it holds its own copy of values.
    watcher.onNext<TformDBConnect>([values](TformDBConnect *dialog) {
        fillMssqlPage(*dialog, values);
        dialog->btnOK->click();
    });
}

void runUntilIdle()
{
    QEventLoop loop;
    // The dispatcher signals aboutToBlock when no event is left to handle.
    QObject::connect(QAbstractEventDispatcher::instance(),
                     &QAbstractEventDispatcher::aboutToBlock, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents();
}

} // namespace TestSupport
