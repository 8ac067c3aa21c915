// Screenshots of the connection dialog filled in for the demo, the main window (a
// "GO" result and the status beside it), the scan window after a check of the
// whole demo server and the allocations window with the findings of a transaction,
// each grabbed as it draws itself offscreen. It starts the TDS test server on
// 127.0.0.1 with the demo databases and login, as scripts/run.sh does, and drives
// the windows as a person would. The screen's size and scale come from the
// offscreen platform's configuration (scripts/screenshots.sh).
//   screenshots FOLDER SUFFIX [WORKBOOK]
// writes FOLDER/<window>SUFFIX.png, and with WORKBOOK the findings report of the
// whole server ("Export findings…" after the check) to that file.

#include "DBConnect/TformDBConnect.h"
#include "allocations/AllocationsWindow.h"
#include "frmMain/LookupCombo.h"
#include "frmMain/TformMain.h"
#include "scan/FindingsSession.h"
#include "scan/PairChooser.h"
#include "scan/ScanWindow.h"
#include "support/DialogDriver.h"
#include "support/MainWindowDriver.h"
#include "support/ModalWatcher.h"
#include "support/SessionWait.h"
#include "tdsserver/DemoDatabases.h"
#include "tdsserver/TdsServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <stdexcept>

using namespace TestSupport;

namespace {

constexpr int waitMs = 120000;

void require(bool condition, const char *what)
{
    if (!condition)
        throw std::runtime_error(what);
}

// Lets the window lay itself out and paint, then saves what it draws.
void save(QWidget *window, const QString &path)
{
    QTest::qWait(300);
    const QRect screen = window->screen()->availableGeometry();
    std::printf("%s: %dx%d at (%d,%d) on a %dx%d screen at %gx%s\n", qPrintable(path),
                window->width(), window->height(), window->x(), window->y(), screen.width(),
                screen.height(), window->devicePixelRatioF(),
                screen.contains(window->frameGeometry()) ? "" : " (NOT WHOLE ON THE SCREEN)");
    require(window->grab().save(path), "cannot write the screenshot");
}

template<class T>
T *topLevel()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<T *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// Shows the main window; its start-up prompt is filled in with values, grabbed to
// shot, and "OK" pressed. Returns once the first account list is read.
void connectWith(TformMain &main, ModalWatcher &watcher, const PageValues &values,
                 const QString &shot)
{
    bool saved = false;
    watcher.onNext<TformDBConnect>([values, shot, &saved](TformDBConnect *dialog) {
        fillMssqlPage(*dialog, values);
        dialog->btnOK->setFocus();
        try {
            save(dialog, shot);
            saved = true;
        } catch (const std::runtime_error &) {
            // said below, outside the dialog's event loop
        }
        dialog->btnOK->click();
    });
    main.show();
    require(waitIdle(main), "the start-up did not end");
    require(saved, "cannot write the screenshot of the connection dialog");
}

// "Export findings…" of the scan window, the file dialog answered with path; returns
// once the report is written.
void exportFindings(ScanWindow *scan, const QString &path)
{
    ModalWatcher watcher;
    watcher.onNext<QFileDialog>([path](QFileDialog *dialog) {
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept();
    });
    QTest::mouseClick(scan->btnExportFindings, Qt::LeftButton);
    require(waitIdle(*scan->findings(), waitMs), "the findings report did not end");
    require(QFile::exists(path), "the findings report was not written");
    std::printf("%s: the findings report (%s)\n", qPrintable(path),
                qPrintable(scan->lblStatus->text()));
}

void run(const QString &folder, const QString &suffix, const QString &workbook)
{
    const QString user = QStringLiteral("demo");
    const QString &database = tds::demodatabases::accounts;
    tds::TdsServer server;
    server.addLogin(user, user, database);
    tds::demodatabases::addAll(server);
    quint16 port = 0;
    try {
        port = server.start(1433);   // the usual port, so no custom port shows
    } catch (const std::runtime_error &) {
        port = server.start();
    }

    TformMain main;
    ModalWatcher watcher;
    PageValues values;
    values.port = port == 1433 ? 0 : port;
    values.user = user;
    values.password = user;
    values.database = database;
    values.trustServerCertificate = true;   // the demo server's certificate is self-signed
    connectWith(main, watcher, values,
                folder + QStringLiteral("/connection-dialog%1.png").arg(suffix));
    chooseModule(main, 0);   // AR
    const int account = main.wwDBLookupCombo1->findText(QStringLiteral("C0001"));
    require(account >= 0, "no account C0001");
    chooseAccount(main, account);
    pressGo(main);
    save(&main, folder + QStringLiteral("/main-window%1.png").arg(suffix));

    // Every account of both modules in every database of the server.
    QTest::mouseClick(main.btnAllAccounts, Qt::LeftButton);
    ScanWindow *scan = topLevel<ScanWindow>();
    require(scan, "no scan window");
    QListWidget *databases = scan->pairChooser->lstDatabases;
    QTest::mouseClick(scan->pairChooser->btnDatabases, Qt::LeftButton);
    require(QTest::qWaitFor([databases] { return databases->count() > 1; }, waitMs),
            "no database list");
    for (int row = 0; row < databases->count(); ++row)
        databases->item(row)->setCheckState(Qt::Checked);
    scan->pairChooser->cbAP->setChecked(true);
    QTest::mouseClick(scan->btnStart, Qt::LeftButton);
    require(QTest::qWaitFor([scan] { return !scan->running(); }, waitMs),
            "the scan did not end");
    save(scan, folder + QStringLiteral("/scan-window%1.png").arg(suffix));
    if (!workbook.isEmpty())
        exportFindings(scan, workbook);

    // Enter on the first row of the main window's account opens its allocations.
    const QAbstractItemModel *rows = scan->grdResults->model();
    int row = 0;
    while (row < rows->rowCount()
           && !(rows->index(row, 0).data() == database && rows->index(row, 1).data() == "AR"
                && rows->index(row, 2).data() == "C0001"))
        ++row;
    require(row < rows->rowCount(), "C0001 not in the scan's grid");
    scan->grdResults->setFocus();
    scan->grdResults->setCurrentIndex(rows->index(row, 3));
    QTest::keyClick(scan->grdResults, Qt::Key_Return);
    AllocationsWindow *allocations = nullptr;
    require(QTest::qWaitFor([&allocations] {
                allocations = topLevel<AllocationsWindow>();
                return allocations && !allocations->running()
                       && allocations->grdTransactions->model()->rowCount() > 0;
            }, waitMs),
            "no allocations window");
    // The payment with two findings: its allocation to 28 and its unposted counterpart.
    const QAbstractItemModel *transactions = allocations->grdTransactions->model();
    for (int at = 0; at < transactions->rowCount(); ++at) {
        if (transactions->index(at, 0).data() == QStringLiteral("29"))
            allocations->grdTransactions->selectRow(at);
    }
    save(allocations, folder + QStringLiteral("/allocations-window%1.png").arg(suffix));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 3 && args.size() != 4) {
        std::fprintf(stderr, "usage: screenshots FOLDER SUFFIX [WORKBOOK]\n");
        return 2;
    }
    try {
        run(QDir(args[1]).absolutePath(), args[2],
            args.size() == 4 ? QFileInfo(args[3]).absoluteFilePath() : QString());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "screenshots: %s\n", error.what());
        return 1;
    }
    return 0;
}
