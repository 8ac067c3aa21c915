// What an export leaves behind on Windows, under Wine: Qt's file dialog would write its
// folders and history under HKEY_CURRENT_USER\Software\QtProject whenever one is
// destroyed; the grids ask through the system's own save dialog instead. Here the
// export's dialog is opened from a grid, set up as the program sets itself up
// (NoFilesKept::apply), and cancelled, and that key does not exist.
// scripts/windows-test.sh also asks Wine's registry itself ("wine reg query") after
// every test has run.
#include "widgets/GridActions.h"
#include "widgets/NoFilesKept.h"

#include <QAction>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <windows.h>

namespace {

// The thread's visible dialog box (the system's save dialog), if one is open.
HWND openDialog()
{
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM result) -> BOOL {
            wchar_t name[16] = {};
            GetClassNameW(window, name, 16);
            if (IsWindowVisible(window) && wcscmp(name, L"#32770") == 0) {
                *reinterpret_cast<HWND *>(result) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace

class TestWindowsNoFiles : public QObject
{
    Q_OBJECT

private slots:
    void exportDialogKeepsNothing_data();
    void exportDialogKeepsNothing();
};

void TestWindowsNoFiles::exportDialogKeepsNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("Export CSV…") << "actExportCsv";
    QTest::newRow("Export workbook…") << "actExportWorkbook";
}

void TestWindowsNoFiles::exportDialogKeepsNothing()
{
    QFETCH(QString, action);
    NoFilesKept::apply();
    QStandardItemModel model(1, 1);
    QTableView view;
    view.setModel(&model);
    GridActions::attach(&view, [] { return QStringLiteral("grid.csv"); });
    view.show();

    // The system's dialog runs a loop of its own, in which Qt's timers still fire.
    bool cancelled = false;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        if (const HWND dialog = openDialog()) {
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            cancelled = true;
            closer.stop();
        }
    });
    closer.start(100);
    QTimer::singleShot(60000, &closer, &QTimer::stop);   // no dialog: the check below fails
    view.findChild<QAction *>(action)->trigger();
    QVERIFY(cancelled);

    // The key is opened, never created: QSettings would make it in asking.
    HKEY key = nullptr;
    const LSTATUS opened =
        RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\QtProject", 0, KEY_READ, &key);
    if (opened == ERROR_SUCCESS)
        RegCloseKey(key);
    QCOMPARE(opened, LSTATUS(ERROR_FILE_NOT_FOUND));
}

QTEST_MAIN(TestWindowsNoFiles)
#include "tst_windowsnofiles.moc"
