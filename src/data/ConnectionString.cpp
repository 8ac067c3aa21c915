/*
 * Converts between a list of "key=value" lines and the one-line connection string. produce()
 * encloses values that would confuse the scan, and accept() undoes it by cutting the text into
 * pieces and removing one enclosing pair from each value. The two sides depend on each other: a
 * change to what needsEnclosing() or encodeValue() writes must match what cutPieces() and
 * removeEnclosing() read. The database functions run a string through both, replacing the database
 * lines in between.
 */
#include "data/ConnectionString.h"

namespace ConnectionString {

namespace {

const QString kSpecialChars = QStringLiteral("!()*,;=?@[]{}");

bool hasEdgeBlank(const QString &text)
{
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}

// True when every "}" closes an earlier "{" and every "{" is closed: such a
// value, put in braces, is read back as one piece ending at its last brace.
bool bracesPairUp(const QString &value)
{
    int depth = 0;
    for (const QChar c : value) {
        if (c == u'{') {
            ++depth;
        } else if (c == u'}') {
            // Checked at each step and not just at the end, since "}{" has equal counts but would
            // close too early.
            if (--depth < 0)
                return false;
        }
    }
    return depth == 0;
}

bool needsEnclosing(const QString &value)
{
    for (const QChar c : value) {
        if (c == u'"' || kSpecialChars.contains(c))
            return true;
    }
    return hasEdgeBlank(value);
}

QString encodeValue(const QString &value)
{
    if (!needsEnclosing(value))
        return value;
    // Braces come first because quotes inside them need no change: a;b becomes {a;b}. A value such
    // as a}b fails the pairing test and is written as "a}b" in double quotes.
    if (bracesPairUp(value))
        return u'{' + value + u'}';
    QString quoted = value;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// A key accept() reads back exactly: the scan stays outside quotes and braces,
// and trimming the piece does not touch it.
bool keyWritable(const QString &key)
{
    if (key.isEmpty() || hasEdgeBlank(key))
        return false;
    // These three characters would cut the piece or switch the scan's mode inside the key. A "="
    // needs no test, since lineKey() ends the key before the first one.
    for (const QChar c : key) {
        if (c == u';' || c == u'{' || c == u'"')
            return false;
    }
    return true;
}

// Cuts at ";" outside double quotes and outside (nested) braces. Inside double
// quotes a doubled double quote stays inside; inside braces quotes mean nothing.
QStringList cutPieces(const QString &text)
{
    QStringList pieces;
    enum class Mode { Plain, Quoted, Braced } mode = Mode::Plain;
    int depth = 0;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        switch (mode) {
        case Mode::Plain:
            if (c == u';') {
                pieces.append(text.mid(start, i - start));
                start = i + 1;
            } else if (c == u'"') {
                mode = Mode::Quoted;
            } else if (c == u'{') {
                mode = Mode::Braced;
                depth = 1;
            }
            break;
        case Mode::Quoted:
            if (c == u'"') {
                // Steps over the second quote of a doubled pair, so the mode stays Quoted.
                if (i + 1 < n && text.at(i + 1) == u'"')
                    ++i;
                else
                    mode = Mode::Plain;
            }
            break;
        case Mode::Braced:
            if (c == u'{') {
                // Counting the depth keeps inner braces from ending the value: {a{;}b};c is cut
                // only at the last ";", where the depth is back to 0.
                ++depth;
            } else if (c == u'}' && --depth == 0) {
                mode = Mode::Plain;
            }
            break;
        }
    }
    // The rest after the last cut is a piece too, including whatever follows a quote or brace that
    // is never closed. Empty text gives one empty piece, which accept() skips.
    pieces.append(text.mid(start));
    return pieces;
}

QString removeEnclosing(const QString &value)
{
    // Only the outer pair goes, so {{a}} gives back {a}, a value that had braces of its own.
    if (value.size() >= 2 && value.front() == u'{' && value.back() == u'}')
        return value.mid(1, value.size() - 2);
    // The length test keeps a lone double quote from counting as both the opening and the closing
    // one.
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"') {
        QString inner = value.mid(1, value.size() - 2);
        inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return inner;
    }
    return value;
}

} // namespace

QString lineKey(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.left(eq);
}

QString lineValue(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}

QString produce(const QStringList &params)
{
    QStringList seenKeys;
    QStringList pairs;
    for (const QString &line : params) {
        const QString key = lineKey(line);
        if (key.isEmpty())
            continue;
        if (seenKeys.contains(key, Qt::CaseInsensitive))
            continue;   // a repeated key is left out
        // The key counts as seen before its value is looked at, so "A=" followed by "A=1" writes
        // no A at all. This agrees with paramValue(), which also takes the first line.
        seenKeys.append(key);
        const QString value = lineValue(line);
        if (value.isEmpty() || !keyWritable(key))
            continue;
        pairs.append(key + u'=' + encodeValue(value));
    }
    return pairs.join(u';').trimmed();
}

QStringList accept(const QString &text)
{
    QStringList params;
    for (const QString &rawPiece : cutPieces(text)) {
        const QString piece = rawPiece.trimmed();
        if (piece.isEmpty())
            continue;
        // Later "=" signs belong to the value: Key=a=b gives the value a=b.
        const qsizetype eq = piece.indexOf(u'=');
        if (eq < 0) {
            params.append(QStringLiteral("Database=") + removeEnclosing(piece));
            continue;
        }
        params.append(piece.left(eq + 1) + removeEnclosing(piece.mid(eq + 1)));
    }
    return params;
}

QString paramValue(const QStringList &params, const QString &key)
{
    for (const QString &line : params) {
        const QString lineKeyText = lineKey(line);
        if (!lineKeyText.isEmpty() && lineKeyText.compare(key, Qt::CaseInsensitive) == 0)
            return lineValue(line);
    }
    return {};
}

namespace {

QString withDatabaseLine(const QString &connectionString, const QString &line)
{
    QStringList params = accept(connectionString);
    // Both keys are removed, whichever is added next, so that the string names the database in one
    // way only. The comparison ignores case and therefore also catches the "Database=" line
    // accept() makes from a bare piece.
    params.removeIf([](const QString &param) {
        const QString key = lineKey(param);
        return key.compare(ConnectionKeys::database, Qt::CaseInsensitive) == 0
               || key.compare(ConnectionKeys::currentCatalog, Qt::CaseInsensitive) == 0;
    });
    params.append(line);
    // An empty database name leaves no database in the string, because produce() drops lines
    // without a value.
    return produce(params);
}

} // namespace

QString withDatabase(const QString &connectionString, const QString &database)
{
    return withDatabaseLine(connectionString, QString(ConnectionKeys::database) + u'=' + database);
}

QString withCurrentCatalog(const QString &connectionString, const QString &database)
{
    return withDatabaseLine(connectionString,
                            QString(ConnectionKeys::currentCatalog) + u'=' + database);
}

} // namespace ConnectionString
