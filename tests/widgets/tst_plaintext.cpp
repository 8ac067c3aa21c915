// Text from a server shown as written: in a tooltip, a window's title and the error
// boxes, markup stays characters and "%1" stays "%1".
#include "widgets/ErrorBoxes.h"
#include "widgets/PlainText.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <QtTest>

class TestPlainText : public QObject
{
    Q_OBJECT

private slots:
    void toolTip_data();
    void toolTip();
    void windowTitle_data();
    void windowTitle();
    void errorBoxes_data();
    void errorBoxes();
};

namespace {

void addTexts()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("Database 'Acc' is offline.");
    QTest::newRow("markup") << QStringLiteral("Database '<b>x</b>' is offline.");
    QTest::newRow("place markers") << QStringLiteral("%1 and %2<i>");
    QTest::newRow("an entity and lines") << QStringLiteral("a &amp; b\nsecond <br> line");
    QTest::newRow("title mark") << QStringLiteral("Acc[*]x");
}

} // namespace

void TestPlainText::toolTip_data()
{
    addTexts();
}

// What Qt reads from the tooltip (as the tooltip reads it, markup when it looks
// like markup) is the text.
void TestPlainText::toolTip()
{
    QFETCH(QString, text);
    const QString tip = PlainText::toolTip(text);
    QTextDocument document;
    if (Qt::mightBeRichText(tip))
        document.setHtml(tip);
    else
        document.setPlainText(tip);
    QCOMPARE(document.toPlainText(), text);
    QCOMPARE(PlainText::toolTip(QString()), QString());
}

void TestPlainText::windowTitle_data()
{
    addTexts();
}

// The title the window system gets.
void TestPlainText::windowTitle()
{
    QFETCH(QString, text);
    QWidget window;
    window.setWindowTitle(PlainText::windowTitle(text));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowHandle()->title(), text);
}

void TestPlainText::errorBoxes_data()
{
    addTexts();
}

// Each box shows the server's message as plain text, untouched.
void TestPlainText::errorBoxes()
{
    QFETCH(QString, text);
    QWidget parent;
    parent.setWindowTitle(QStringLiteral("Window"));
    const QList<std::function<void()>> boxes = {
        [&] { ErrorBoxes::showError(&parent, QStringLiteral("Cannot Connect"), text); },
        [&] { ErrorBoxes::showUnhandled(&parent, text); },
        [&] { ErrorBoxes::inform(&parent, text); },
    };
    for (const auto &show : boxes) {
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                poll.stop();
                shown = box->text();
                format = box->textFormat();
                box->accept();
            }
        });
        poll.start(10);
        show();
        QCOMPARE(format, Qt::PlainText);
        QVERIFY2(shown.endsWith(text), qPrintable(shown));
    }
}

QTEST_MAIN(TestPlainText)
#include "tst_plaintext.moc"
