// Typing in the account box, closed or dropped down, offscreen over a small
// list: the text typed shows, a start that matches no account says so, and
// Backspace and Ctrl+A edit the text typed as in a text box.

#include "frmMain/AccountSearch.h"
#include "frmMain/LookupCombo.h"

#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolTip>
#include <QtTest>

namespace {

const QList<QString> codes{"B0001", "C0001", "C0002", "C0010"};
const QList<QString> names{"Zeta Ltd", "Müller & Söhne", "Beta <b>Ltd</b>", "Gamma"};

// A key to press: text to type, or a key with its modifiers.
struct Press
{
    QString text;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

Press typed(const char *text)
{
    return {QString::fromUtf8(text)};
}

const Press backspace{{}, Qt::Key_Backspace};
const Press selectAll{{}, Qt::Key_A, Qt::ControlModifier};

} // namespace

Q_DECLARE_METATYPE(QList<Press>)

class TestTypeAhead : public QObject
{
    Q_OBJECT

private slots:
    void typing_data();
    void typing();
    void dropDownWithinTheScreen();
};

void TestTypeAhead::typing_data()
{
    QTest::addColumn<bool>("listOpen");
    QTest::addColumn<QList<Press>>("presses");
    QTest::addColumn<QString>("account");   // current afterwards
    QTest::addColumn<QString>("note");

    for (const bool listOpen : {false, true}) {
        const char *where = listOpen ? "list" : "box";
        QTest::addRow("%s: a code", where)
            << listOpen << QList{typed("c0002")} << "C0002" << "Typed: c0002";
        QTest::addRow("%s: no account starts so", where)
            << listOpen << QList{typed("C00019")} << "C0001"
            << "No account starts with C00019";
        QTest::addRow("%s: Backspace takes a character back", where)
            << listOpen
            << QList{typed("C00019"), backspace, backspace, backspace, typed("10")}
            << "C0010" << "Typed: C0010";
        QTest::addRow("%s: Ctrl+A first spoils nothing", where)
            << listOpen << QList{selectAll, typed("C0002")} << "C0002" << "Typed: C0002";
        QTest::addRow("%s: Ctrl+A, then typing replaces", where)
            << listOpen << QList{typed("C0002"), selectAll, typed("ze")} << "B0001"
            << "Typed: ze";
        QTest::addRow("%s: Ctrl+A, Backspace clears", where)
            << listOpen << QList{typed("C0002"), selectAll, backspace} << "C0002" << "";
        QTest::addRow("%s: typed text is plain text", where)
            << listOpen << QList{typed("<b>")} << "B0001" << "No account starts with <b>";
    }
}

void TestTypeAhead::typing()
{
    QFETCH(bool, listOpen);
    QFETCH(QList<Press>, presses);
    QFETCH(QString, account);
    QFETCH(QString, note);

    QStandardItemModel accounts;
    for (int row = 0; row < codes.size(); ++row)
        accounts.appendRow({new QStandardItem(codes[row]), new QStandardItem(names[row])});
    const AccountSearch search(codes, names);
    LookupCombo box;
    box.setLookupModel(&accounts, {20, 150});
    box.setTypeAhead([&search](const QString &text) { return search.find(text); });
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setCurrentIndex(0);
    QSignalSpy activated(&box, &QComboBox::activated);

    if (listOpen)
        box.showPopup();
    QWidget *target = listOpen ? static_cast<QWidget *>(box.view()) : &box;
    for (const Press &press : presses) {
        if (press.text.isEmpty())
            QTest::keyClick(target, press.key, press.modifiers);
        else
            QTest::keyClicks(target, press.text);
    }
    QCOMPARE(box.typeAheadNote(), note);
    QTRY_COMPARE(QToolTip::isVisible(), !note.isEmpty());   // a tooltip fades out
    if (!note.isEmpty())   // what was typed cannot turn into markup
        QVERIFY2(QToolTip::text().contains(note.toHtmlEscaped()), qPrintable(QToolTip::text()));
    if (listOpen) {
        QTest::keyClick(target, Qt::Key_Return);
        QCoreApplication::sendPostedEvents();
    }
    QCOMPARE(box.currentText(), account);
    // The box says which account it went to, so that its list's current row follows.
    if (account != codes.first())
        QCOMPARE(activated.last().first().toInt(), codes.indexOf(account));
}

// The drop-down keeps its 20- and 150-character columns and scrolls within the
// screen rather than reach past it (the test screen is narrower than the columns).
void TestTypeAhead::dropDownWithinTheScreen()
{
    QStandardItemModel accounts;
    for (int row = 0; row < codes.size(); ++row)
        accounts.appendRow({new QStandardItem(codes[row]), new QStandardItem(names[row])});
    LookupCombo box;
    box.setLookupModel(&accounts, {20, 150});
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.showPopup();
    auto *table = qobject_cast<QTableView *>(box.view());
    QVERIFY(table);
    QTRY_VERIFY(table->isVisible());
    const QRect screen = box.screen()->availableGeometry();
    const int charWidth = box.fontMetrics().averageCharWidth();
    QCOMPARE(table->columnWidth(1), 150 * charWidth);
    QVERIFY(table->columnWidth(0) + table->columnWidth(1) > screen.width());
    QVERIFY2(screen.contains(table->window()->frameGeometry()),
             qPrintable(QStringLiteral("%1 px wide").arg(table->window()->width())));
    box.hidePopup();
}

QTEST_MAIN(TestTypeAhead)
#include "tst_typeahead.moc"
