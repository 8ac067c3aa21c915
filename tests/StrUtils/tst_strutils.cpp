/*
 * Pins down how StrUtils::SplitToStringList cuts a text: a delimiter ends a piece rather than
 * separating two, so empty pieces are kept except for one after the last delimiter.
 */
#include "StrUtils/StrUtils.h"

#include <QTest>

class TestStrUtils : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
};

void TestStrUtils::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("delimiter");
    QTest::addColumn<QStringList>("pieces");

    const QChar semi(u';');
    // QString::split would give one empty piece here; callers get no piece at all.
    QTest::newRow("empty text gives an empty list") << QString() << semi << QStringList();
    QTest::newRow("no delimiter") << "abc" << semi << QStringList{"abc"};
    QTest::newRow("two pieces") << "a;b" << semi << QStringList{"a", "b"};
    // The two delimiters in the middle enclose an empty piece, which stays; nothing follows the
    // last one, so no fourth piece appears.
    QTest::newRow("a;;b; gives a, empty, b") << "a;;b;" << semi
                                                   << QStringList{"a", "", "b"};
    QTest::newRow("leading delimiter gives an empty first piece")
        << ";a" << semi << QStringList{"", "a"};
    QTest::newRow("delimiter alone gives one empty piece") << ";" << semi << QStringList{""};
    QTest::newRow("two delimiters give two empty pieces") << ";;" << semi
                                                          << QStringList{"", ""};
    QTest::newRow("trailing delimiter adds no empty last piece") << "a;b;" << semi
                                                                 << QStringList{"a", "b"};
    QTest::newRow("blanks are kept") << " a ; b " << semi << QStringList{" a ", " b "};
    // Braces do not protect a delimiter as they would in an ODBC connection string, so a value
    // containing one is cut in two.
    QTest::newRow("braces mean nothing") << "x={a;b}" << semi << QStringList{"x={a", "b}"};
    QTest::newRow("other delimiter") << "a,b;c," << QChar(u',') << QStringList{"a", "b;c"};
    QTest::newRow("non-ASCII delimiter and text")
        << QStringLiteral("ä§ö§") << QChar(u'\u00a7')
        << QStringList{QStringLiteral("ä"), QStringLiteral("ö")};
}

void TestStrUtils::split()
{
    QFETCH(QString, text);
    QFETCH(QChar, delimiter);
    QFETCH(QStringList, pieces);
    QCOMPARE(StrUtils::SplitToStringList(text, delimiter), pieces);
}

QTEST_GUILESS_MAIN(TestStrUtils)
#include "tst_strutils.moc"
