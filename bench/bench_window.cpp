// The main window with a long account list, offscreen against the TDS test server
// on 127.0.0.1: choosing the module (the list reloads), dropping the account box
// down, paging and jumping through its list, and scrolling the grid over as many
// rows. Each step is timed until the window has painted what it shows; 1,000 and
// 1,000,000 accounts side by side show whether a step costs per row of the list
// or only per row on screen. Each round runs the steps in order, as a person
// would; minimum and median of each step over the rounds.

#include "data/Query.h"
#include "frmMain/AccountList.h"
#include "frmMain/CloseUpComboBox.h"
#include "frmMain/DiscrepancySession.h"
#include "frmMain/LookupCombo.h"
#include "frmMain/TformMain.h"
#include "support/DialogDriver.h"
#include "support/MainWindowDriver.h"
#include "support/ModalWatcher.h"
#include "tdsserver/BulkInsert.h"
#include "tdsserver/TdsServer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace TestSupport;

namespace {

struct ListSize
{
    const char *database;
    int accounts;
};

const ListSize lists[] = {{"small", 1000}, {"big", 1000000}};
constexpr int rounds = 7;
const QString user = QStringLiteral("bench");
const QString password = QStringLiteral("bench-pw");

// Counts the paint events a widget gets, to show that a step was drawn.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Delivers what is pending (paints included) until the event loop would wait.
void settle()
{
    runUntilIdle();
    QCoreApplication::processEvents();
}

struct Step
{
    const char *name;
    std::function<void()> run;
    QWidget *drawn;   // the widget whose paints show the step was drawn
    std::vector<double> ms = {};
    int paintedRounds = 0;
};

class WindowBench
{
public:
    WindowBench(const ListSize &list, quint16 port)
    {
        PageValues values;
        values.port = port;
        values.user = user;
        values.password = password;
        values.database = QString::fromLatin1(list.database);
        showConnected(m_window, m_watcher, values);
        settle();
    }

    TformMain &window() { return m_window; }

    // Runs every step rounds times, in turns, and prints minimum and median.
    void race(std::vector<Step> &steps)
    {
        QElapsedTimer timer;
        std::vector<PaintCounter> counters(steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i)
            steps[i].drawn->installEventFilter(&counters[i]);
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t i = 0; i < steps.size(); ++i) {
                settle();
                counters[i].paints = 0;
                timer.start();
                steps[i].run();
                settle();
                steps[i].ms.push_back(double(timer.nsecsElapsed()) / 1e6);
                steps[i].paintedRounds += counters[i].paints > 0 ? 1 : 0;
            }
        }
        for (std::size_t i = 0; i < steps.size(); ++i)
            steps[i].drawn->removeEventFilter(&counters[i]);
        for (Step &step : steps) {
            std::sort(step.ms.begin(), step.ms.end());
            std::printf("  %-44s %9.1f %9.1f %5d/%d\n", step.name, step.ms.front(),
                        step.ms[step.ms.size() / 2], step.paintedRounds, rounds);
        }
    }

private:
    TformMain m_window;
    ModalWatcher m_watcher;
};

bool measure(const ListSize &list, quint16 port)
{
    WindowBench bench(list, port);
    TformMain &window = bench.window();
    const Query &accounts = *window.session->qLookup;
    if (accounts.rowCount() != list.accounts) {
        std::fprintf(stderr, "the window lists %d accounts\n", accounts.rowCount());
        return false;
    }
    LookupCombo *box = window.wwDBLookupCombo1;
    QAbstractItemView *popupList = box->view();
    QTableView *grid = window.wwDBGrid1;
    // The grid over as many rows: the account list in place of the discrepancy query.
    AccountList::load(*window.session->q, 0);
    window.session->q->open();
    settle();

    const QString title = QStringLiteral("%1 accounts, %2 rounds").arg(list.accounts).arg(rounds);
    std::printf("%-46s %9s %9s %7s\n", qPrintable(title), "min ms", "median ms", "drawn");
    Query reference(window.session->con);
    AccountList::load(reference, 0);
    std::vector<Step> steps;
    steps.push_back({"Query::open of the list (for reference)", [&] {
        reference.close();
        reference.open();
    }, &window});
    steps.push_back({"choose the module (list reloads)", [&] {
        window.cbModule->showPopup();
        QTest::keyClick(window.cbModule->view(), Qt::Key_Return);
        (void)waitIdle(window);   // the rows arrive from the session's thread
    }, box});
    steps.push_back({"drop the account box down", [&] { box->showPopup(); },
                     popupList->viewport()});
    steps.push_back({"  page down in the list", [&] {
        QTest::keyClick(popupList, Qt::Key_PageDown);
    }, popupList->viewport()});
    steps.push_back({"  jump to the last account", [&] {
        QTest::keyClick(popupList, Qt::Key_End, Qt::ControlModifier);
    }, popupList->viewport()});
    steps.push_back({"  drag the scroll bar to the middle", [&] {
        QScrollBar *bar = popupList->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
    }, popupList->viewport()});
    steps.push_back({"  close the list", [&] { box->hidePopup(); }, box});
    steps.push_back({"grid: its query opens again", [&] {
        window.session->q->close();
        window.session->q->open();
    }, grid->viewport()});
    steps.push_back({"grid: page down", [&] { QTest::keyClick(grid, Qt::Key_PageDown); },
                     grid->viewport()});
    steps.push_back({"grid: drag the scroll bar to the middle", [&] {
        QScrollBar *bar = grid->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
    }, grid->viewport()});
    steps.push_back({"grid: jump to the last row", [&] {
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    }, grid->viewport()});
    steps.push_back({"grid: jump to the first row", [&] {
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    }, grid->viewport()});
    bench.race(steps);
    return true;
}

} // namespace

// The offscreen platform's notes on what it cannot do would bury the figures.
void quietWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietWarnings);
    QApplication app(argc, argv);
    tds::TdsServer server;
    server.addLogin(user, password);
    for (const ListSize &list : lists) {
        server.addDatabase(QString::fromLatin1(list.database));
        tds::fillClients(server.sqliteHandle(QString::fromLatin1(list.database)),
                         list.accounts);
    }
    const quint16 port = server.start();
    bool ok = true;
    for (const ListSize &list : lists)
        ok = ok && measure(list, port);
    server.stop();
    return ok ? 0 : 1;
}
