// The main window's places at any size, offscreen and without a database: the
// status beside "GO" keeps its figures whole or hands the sentence to a status
// line below the grid, and the grid grows with the window.

#include "DBConnect/TformDBConnect.h"
#include "frmMain/ResultStatus.h"
#include "frmMain/StatusLabel.h"
#include "frmMain/TformMain.h"
#include "support/ModalWatcher.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace TestSupport;

namespace {

const QRect gridAtFirstSize{8, 51, 768, 502};

ResultStatus::Text findingOf(const QString &name, int transactions, const QString &sum)
{
    const Account account{"AR", "7", "C00019", name};
    return ResultStatus::finding({account, false, transactions, sum, 1234}, account);
}

} // namespace

class TestMainLayout : public QObject
{
    Q_OBJECT

private slots:
    void statusKeepsItsFigures_data();
    void statusKeepsItsFigures();
    void gridGrowsWithTheWindow();
};

void TestMainLayout::statusKeepsItsFigures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("transactions");
    QTest::addColumn<QString>("sum");

    QTest::newRow("short name, millions") << "Ltd" << 2 << "2,469,135.78";
    QTest::newRow("long name, millions")
        << "Müller & Söhne Großhandel für Büro- und Schreibwaren GmbH & Co. KG" << 2
        << "2,469,135.78";
    QTest::newRow("long name, sub-cent") << QString(60, u'W') << 12 << "1,234.5678";
    QTest::newRow("figures wider than the place")
        << "Ltd" << 123456 << "19,999,999,999,999,999.99";
}

// Beside "GO" the count and the amount are always whole and the rest shortens;
// where even they do not fit, the window grows by a status line that holds the
// whole sentence, and sheds it once they fit again.
void TestMainLayout::statusKeepsItsFigures()
{
    QFETCH(QString, name);
    QFETCH(int, transactions);
    QFETCH(QString, sum);

    TformMain window;
    StatusLabel *status = window.lblStatus;
    QLabel *line = window.lblStatusLine;
    const ResultStatus::Text text = findingOf(name, transactions, sum);
    const QString figures = QStringLiteral("%1 off by %2").arg(transactions).arg(sum);
    QCOMPARE(text.whole, figures);
    status->setStatus(text.brief, text.full, text.whole);

    QCOMPARE(status->toolTip(), text.full);
    const int room = status->contentsRect().width();
    const bool fits = status->fontMetrics().horizontalAdvance(figures) <= room;
    QCOMPARE(status->tooNarrow(), !fits);
    QCOMPARE(line->isHidden(), fits);
    if (fits) {
        QCOMPARE(window.size(), QSize(784, 561));
        QCOMPARE(window.wwDBGrid1->geometry(), gridAtFirstSize);
        const QStringList lines = status->text().split(u'\n');
        if (status->text() != text.full) {
            QCOMPARE(lines.size(), 2);
            QCOMPARE(lines.at(1), figures);
            QVERIFY2(status->fontMetrics().horizontalAdvance(lines.at(0)) <= room,
                     qPrintable(lines.at(0)));
        }
        QVERIFY(status->heightForWidth(status->width()) <= status->height());
        return;
    }
    QCOMPARE(line->text(), text.full);
    QCOMPARE(window.height(), 561 + line->height() + 8);
    QCOMPARE(line->geometry(), QRect(8, window.height() - 8 - line->height(), 768, line->height()));
    QCOMPARE(window.wwDBGrid1->geometry(), gridAtFirstSize);
    QVERIFY(line->heightForWidth(line->width()) <= line->height());

    // Figures that fit again: the line goes and the window is as it was.
    const ResultStatus::Text small = findingOf(name, 1, QStringLiteral("0.01"));
    status->setStatus(small.brief, small.full, small.whole);
    QVERIFY(line->isHidden());
    QCOMPARE(window.size(), QSize(784, 561));
    QCOMPARE(window.wwDBGrid1->geometry(), gridAtFirstSize);
}

// At the first size every control stands where it always stood; a larger
// window gives its room to the grid and the status, a smaller one takes it.
void TestMainLayout::gridGrowsWithTheWindow()
{
    ModalWatcher watcher;   // no connection is needed: the prompt is cancelled
    watcher.onNext<TformDBConnect>([](TformDBConnect *dialog) { dialog->btnCancel->click(); });
    TformMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.wwDBGrid1->geometry(), gridAtFirstSize);
    const QRect go = window.findChild<QWidget *>(QStringLiteral("BitBtn1"))->geometry();
    for (const QSize size : {QSize(1280, 900), QSize(700, 400), QSize(784, 561)}) {
        window.resize(size);
        QTRY_COMPARE(window.size(), size);
        QCOMPARE(window.wwDBGrid1->geometry(),
                 QRect(8, 51, size.width() - 16, size.height() - 59));
        QCOMPARE(window.lblStatus->geometry().right(), size.width() - 8 - 1);
        QCOMPARE(window.findChild<QWidget *>(QStringLiteral("BitBtn1"))->geometry(), go);
    }
}

QTEST_MAIN(TestMainLayout)
#include "tst_mainlayout.moc"
