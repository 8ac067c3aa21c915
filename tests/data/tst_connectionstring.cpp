/*
 * Runs table-driven Qt tests over the functions that write a list of key=value lines as one
 * connection string, split such a string back into lines, and look up one value in the list. Two
 * tables pin the exact result in each direction. Two round trips then cover what single cases
 * miss: awkward values must survive writing and reading, and a text must stop changing once it has
 * been read and written. QTest calls the _data slot first and the test of the same name fetches
 * its columns by name, so names and types must agree in both.
 */
#include "data/ConnectionString.h"

#include <QTest>

using namespace ConnectionString;

class TestConnectionString : public QObject
{
    Q_OBJECT

private slots:
    void produce_data();
    void produce();
    void accept_data();
    void accept();
    void produceThenAccept_data();
    void produceThenAccept();
    void acceptThenProduceIsStable_data();
    void acceptThenProduceIsStable();
    void paramValue_data();
    void paramValue();
};

namespace {

// Awkward values: every special character, braces, quotes, blanks, non-ASCII.
QStringList awkwardValues()
{
    QStringList values;
    // Each of the 14 characters is tried alone and inside a word: the semicolon gives ";" and
    // "a;b".
    for (const QChar c : QStringLiteral("!()*,;=?@[]{}\""))
        values << QString(c) << QStringLiteral("a") + c + QStringLiteral("b");
    values << QStringLiteral("p@ss") << QStringLiteral("a;b") << QStringLiteral("{p@ss}")
           << QStringLiteral("{x}") << QStringLiteral("\"x\"") << QStringLiteral("\"")
           << QStringLiteral("\"\"") << QStringLiteral("a}b;c") << QStringLiteral("a};b")
           << QStringLiteral("}{") << QStringLiteral("{{}") << QStringLiteral("{}}")
           << QStringLiteral("x;Database=master") << QStringLiteral("a\"b;c")
           << QStringLiteral("\"a;b") << QStringLiteral("{a\"b}") << QStringLiteral(" lead")
           << QStringLiteral("trail ") << QStringLiteral("   ") << QStringLiteral("\tx\n")
           << QStringLiteral("Grüße, 東京") << QStringLiteral("=") << QStringLiteral("==x")
           << QStringLiteral("a=b;c=d") << QStringLiteral("{a};{b}") << QStringLiteral("}")
           << QStringLiteral("{") << QStringLiteral("\"}\"") << QStringLiteral("x\"\"y")
           << QStringLiteral("a\u0000b") << QStringLiteral("plain");
    return values;
}

} // namespace

void TestConnectionString::produce_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("text");

    // Only SERVER is braced, because of its comma; the blank inside ApplicationName needs no
    // braces.
    QTest::newRow("the dialog's list, custom port braced")
        << QStringList{"DriverID=MSSQL", "SERVER=srv,1450", "ApplicationName=Allocation Checker",
                       "OSAuthent=Yes", "MARS=yes", "DATABASE=acc"}
        << "DriverID=MSSQL;SERVER={srv,1450};ApplicationName=Allocation Checker;"
           "OSAuthent=Yes;MARS=yes;DATABASE=acc";
    QTest::newRow("empty password has no pair")
        << QStringList{"OSAuthent=No", "User_Name=sa", "Password=", "DATABASE=acc"}
        << "OSAuthent=No;User_Name=sa;DATABASE=acc";
    QTest::newRow("first occurrence of a key wins, order of first occurrence")
        << QStringList{"A=1", "B=2", "A=3", "C=4", "B=5"} << "A=1;B=2;C=4";
    QTest::newRow("repeated key matched without regard to case")
        << QStringList{"SERVER=a", "server=b"} << "SERVER=a";
    // The first occurrence claims the key even though it is empty, so the later Password=x counts
    // as a repeat and nothing is written.
    QTest::newRow("an empty first occurrence drops the key")
        << QStringList{"Password=", "Password=x"} << QString();
    QTest::newRow("empty key left out") << QStringList{"=x", "A=1"} << "A=1";
    // Unlike an empty value, a line with no = does not claim its key, so the second line still
    // counts as the first occurrence.
    QTest::newRow("line without = counts for nothing")
        << QStringList{"Password", "Password=x"} << "Password=x";
    QTest::newRow("empty list") << QStringList() << QString();
    QTest::newRow("value with = kept after the first =") << QStringList{"A=b=c"} << "A={b=c}";
    QTest::newRow("non-ASCII plain") << QStringList{QStringLiteral("A=Grüße")}
                                     << QStringLiteral("A=Grüße");
    QTest::newRow("blank inside plain") << QStringList{"A=a b"} << "A=a b";
    // Braces and the double quote are left out of this loop because they follow other rules,
    // tested further down: a lone brace leads to quotes instead of braces.
    for (const QChar c : QStringLiteral("!()*,;=?@[]")) {
        QTest::addRow("special %c braced", char(c.unicode()))
            << QStringList{QStringLiteral("A=x") + c + u'y'}
            << QStringLiteral("A={x") + c + QStringLiteral("y}");
    }
    QTest::newRow("balanced braces braced") << QStringList{"A=a{b}c"} << "A={a{b}c}";
    QTest::newRow("user with @ braced") << QStringList{"User_Name=p@ss"}
                                              << "User_Name={p@ss}";
    // Refinements (see ConnectionString.h): every value comes back exactly.
    QTest::newRow("refined: already braced is braced again") << QStringList{"A={x}"}
                                                             << "A={{x}}";
    QTest::newRow("refined: already quoted is braced") << QStringList{"A=\"x\""}
                                                       << "A={\"x\"}";
    QTest::newRow("refined: double quote braced") << QStringList{"A=a\"b"} << "A={a\"b}";
    QTest::newRow("refined: leading blank braced") << QStringList{"A= x"} << "A={ x}";
    QTest::newRow("refined: trailing blank braced") << QStringList{"A=x "} << "A={x }";
    // Braces cannot hold this value: {a}b;c} would end at the first }, and accept would split it
    // at the semicolon. Quotes are used instead, since braces mean nothing inside them.
    QTest::newRow("refined: unpaired } quoted") << QStringList{"A=a}b;c"} << "A=\"a}b;c\"";
    QTest::newRow("refined: unpaired { quoted") << QStringList{"A={"} << "A=\"{\"";
    // The value }"x needs quotes for its lone brace, so its own quote is doubled: "}""x".
    QTest::newRow("refined: unpaired with quote doubled")
        << QStringList{"A=}\"x"} << "A=\"}\"\"x\"";
    // Keys have no quoted form. Written bare, a;b=1 would read back as the two pieces "a" and
    // "b=1", so the pair is dropped.
    QTest::newRow("refined: key with ; left out") << QStringList{"a;b=1", "C=2"} << "C=2";
    QTest::newRow("refined: key with { left out") << QStringList{"{a=1", "C=2"} << "C=2";
    // accept trims each piece, so a key with a leading blank could not come back as it was.
    QTest::newRow("refined: key with leading blank left out") << QStringList{" a=1"}
                                                              << QString();
}

void TestConnectionString::produce()
{
    QFETCH(QStringList, params);
    QFETCH(QString, text);
    // The namespace must be spelled out: inside this member the plain name would find the slot
    // itself, despite the using directive.
    QCOMPARE(ConnectionString::produce(params), text);
}

void TestConnectionString::accept_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("params");

    QTest::newRow("read-back example")
        << "DriverID=MSSQL;SERVER=srv,1450;OSAuthent=Yes;DATABASE=acc"
        << QStringList{"DriverID=MSSQL", "SERVER=srv,1450", "OSAuthent=Yes", "DATABASE=acc"};
    QTest::newRow("braces removed, ; inside braces kept")
        << "SERVER={srv,1450};Password={a;b}"
        << QStringList{"SERVER=srv,1450", "Password=a;b"};
    QTest::newRow("braces nest") << "A={x{;}y};B=2" << QStringList{"A=x{;}y", "B=2"};
    QTest::newRow("one enclosing pair removed only") << "A={{x}}" << QStringList{"A={x}"};
    QTest::newRow("double quotes removed, ; inside kept")
        << "A=\"a;b\";B=2" << QStringList{"A=a;b", "B=2"};
    // Inside quotes a doubled quote is one character and does not close them, so the semicolon
    // after it still belongs to the value a";b.
    QTest::newRow("doubled double quote stands for one")
        << "A=\"a\"\";b\";B=2" << QStringList{"A=a\";b", "B=2"};
    QTest::newRow("quotes mean nothing inside braces")
        << "A={a\"b};B=2" << QStringList{"A=a\"b", "B=2"};
    QTest::newRow("braces mean nothing inside quotes")
        << "A=\"{;\";B=2" << QStringList{"A={;", "B=2"};
    QTest::newRow("piece trimmed") << "  A=1 ; B=2  " << QStringList{"A=1", "B=2"};
    QTest::newRow("split at the first =") << "A=b=c" << QStringList{"A=b=c"};
    QTest::newRow("piece without = is the value of Database")
        << "A=1;acc" << QStringList{"A=1", "Database=acc"};
    QTest::newRow("braced piece without =") << "{a;b}" << QStringList{"Database=a;b"};
    QTest::newRow("empty pieces skipped") << ";A=1;;B=2;" << QStringList{"A=1", "B=2"};
    QTest::newRow("empty text") << QString() << QStringList();
    // accept keeps a key with an empty value, while produce leaves such a pair out; the two are
    // not exact inverses here.
    QTest::newRow("empty value kept") << "A=" << QStringList{"A="};
    QTest::newRow("key keeps its case") << "server=x" << QStringList{"server=x"};
    QTest::newRow("stray } in plain text") << "A=a}b;B=2" << QStringList{"A=a}b", "B=2"};
    // With no closing brace the semicolon does not split. The opening brace stays in the value
    // too, as only an enclosing pair is removed.
    QTest::newRow("unclosed brace runs to the end") << "A={x;B=2" << QStringList{"A={x;B=2"};
    QTest::newRow("unclosed quote runs to the end") << "A=\"x;B=2"
                                                    << QStringList{"A=\"x;B=2"};
    // The first } brings the nesting back to zero, so the semicolon splits. "{a}b" keeps its
    // braces because they do not enclose all of it, and the rest, "c}", has no = and becomes the
    // Database.
    QTest::newRow("} inside braces ends them")
        << "Password={a}b;c}" << QStringList{"Password={a}b", "Database=c}"};
    QTest::newRow("lone brace is not a pair") << "A={" << QStringList{"A={"};
    // A single quote character is both the first and the last of its value, so looking at the two
    // ends alone would strip it; a pair needs two characters.
    QTest::newRow("lone quote is not a pair") << "A=\"" << QStringList{"A=\""};
}

void TestConnectionString::accept()
{
    QFETCH(QString, text);
    QFETCH(QStringList, params);
    QCOMPARE(ConnectionString::accept(text), params);
}

void TestConnectionString::produceThenAccept_data()
{
    QTest::addColumn<QString>("value");
    const QStringList values = awkwardValues();
    // The number is the value's index in the list. It helps to find a row whose text prints badly,
    // such as the one with the NUL, where %s stops early.
    for (const QString &value : values)
        QTest::addRow("%d: %s", int(values.indexOf(value)), qPrintable(value)) << value;
}

void TestConnectionString::produceThenAccept()
{
    QFETCH(QString, value);
    // The value in every position: first, middle, last.
    const QStringList params{QStringLiteral("Password=") + value, QStringLiteral("A=") + value,
                             QStringLiteral("Server=s"), QStringLiteral("B=") + value};
    // The four keys differ and no value is empty, so produce drops nothing and the whole list must
    // come back, in order. Behind B no semicolon follows, which tests a value that ends at the end
    // of the text.
    const QString text = ConnectionString::produce(params);
    QCOMPARE(ConnectionString::accept(text), params);
}

void TestConnectionString::acceptThenProduceIsStable_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("unbalanced braces") << "Password={a}b;c}";
    QTest::newRow("unclosed brace") << "A=1;B={x;C=2";
    QTest::newRow("unclosed quote") << "A=1;B=\"x;C=2";
    QTest::newRow("keys with specials") << "{a=b}=c;\"d;e\"=f;=g;h";
    // accept yields "A=", "a=1", "A=2" and "Database=b". The empty A claims its key, so the other
    // two go as repeats and "Database=b" is left, which reads and writes as itself.
    QTest::newRow("duplicates and empties") << "A=;a=1;A=2;;b";
    QTest::newRow("nested") << "A={{{x}}};B=\"\"\"\"";
    QTest::newRow("blanks") << " A = x ;B= {  }";
}

void TestConnectionString::acceptThenProduceIsStable()
{
    QFETCH(QString, text);
    // The first pass may change the text, by dropping repeats or choosing other quoting, so its
    // result is not compared with the input. Only the second pass must change nothing.
    const QString once = ConnectionString::produce(ConnectionString::accept(text));
    const QString twice = ConnectionString::produce(ConnectionString::accept(once));
    QCOMPARE(twice, once);
}

void TestConnectionString::paramValue_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("found") << QStringList{"A=1", "B=2"} << "B" << "2";
    QTest::newRow("case-insensitive") << QStringList{"SERVER=x"} << "Server" << "x";
    QTest::newRow("first wins, as in produce") << QStringList{"A=1", "a=2"} << "A" << "1";
    // A null and an empty QString compare equal, so this row does not tell which of them a missing
    // key returns.
    QTest::newRow("missing") << QStringList{"A=1"} << "B" << QString();
    QTest::newRow("line without = is no key") << QStringList{"A", "A=1"} << "A" << "1";
    // Only the first = splits, and the blanks on both sides of the value stay, as produce has to
    // see them to brace it.
    QTest::newRow("value keeps = and blanks") << QStringList{"A= b=c "} << "A" << " b=c ";
    QTest::newRow("empty key never matches") << QStringList{"=x"} << QString() << QString();
}

void TestConnectionString::paramValue()
{
    QFETCH(QStringList, params);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QCOMPARE(ConnectionString::paramValue(params, key), value);
}

// The guiless main creates a QCoreApplication, so no display is needed. The .moc include belongs
// to it, because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestConnectionString)
#include "tst_connectionstring.moc"
