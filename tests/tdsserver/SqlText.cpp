/*
 * Splits SQL text into tokens and picks names and string literals apart, by scanning characters
 * rather than parsing a grammar. tokens() does the splitting, and the other helpers work on single
 * tokens or on text.
 */
#include "tdsserver/SqlText.h"

namespace tds::sqltext {

QString normalised(const QString &sql)
{
    // Case and spacing are folded inside literals too: "SELECT  'A'" becomes "select 'a'".
    return sql.simplified().toCaseFolded();
}

static bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}

// End of the name part starting at i: a word, [bracketed] or "quoted".
static qsizetype namePartEnd(const QString &sql, qsizetype i)
{
    if (sql[i] == u'[' || sql[i] == u'"') {
        const QChar close = sql[i] == u'[' ? u']' : u'"';
        const qsizetype end = sql.indexOf(close, i + 1);
        // An unclosed name runs to the end of the text.
        return end < 0 ? sql.size() : end + 1;
    }
    while (i < sql.size() && isWordChar(sql[i]))
        ++i;
    return i;
}

QStringList tokens(const QString &sql, QList<qsizetype> *starts)
{
    QStringList out;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        // Must skip just what the branches below skip, spaces and line comments, or the offsets
        // would no longer match the tokens.
        if (starts && !c.isSpace() && !(c == u'-' && sql.mid(i, 2) == u"--"))
            starts->append(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && sql.mid(i, 2) == u"--") {
            while (i < sql.size() && sql[i] != u'\n')
                ++i;
        } else if (c == u'\'') {
            qsizetype j = i + 1;
            while (j < sql.size()) {
                // A doubled quote is stepped over as part of the literal: in 'it''s' the scan
                // jumps from 3 to 5 and stops at 6.
                if (sql[j] == u'\'' && (j + 1 >= sql.size() || sql[j + 1] != u'\''))
                    break;
                j += sql[j] == u'\'' ? 2 : 1;
            }
            // An unclosed literal leaves j at the end or beyond, hence the limit.
            j = qMin(j + 1, sql.size());
            out.append(sql.mid(i, j - i));
            i = j;
        } else if (isWordChar(c) || c == u'[' || c == u'"') {
            qsizetype j = namePartEnd(sql, i);
            // Joins dotted parts, so [dbo].[My Table] is one token.
            while (j + 1 < sql.size() && sql[j] == u'.'
                   && (isWordChar(sql[j + 1]) || sql[j + 1] == u'[' || sql[j + 1] == u'"'))
                j = namePartEnd(sql, j + 1);
            out.append(sql.mid(i, j - i));
            i = j;
        } else {
            out.append(QString(c));
            ++i;
        }
    }
    return out;
}

QString unquotedName(const QString &token)
{
    QString out = token;
    out.remove(u'[').remove(u']').remove(u'"');
    return out;
}

bool isName(const QString &token)
{
    if (token.isEmpty())
        return false;
    const QChar c = token[0];
    // Only the first character counts, so numbers and @variables aren't names.
    return c == u'[' || c == u'"' || c == u'_' || (c.isLetter());
}

std::optional<QString> stringLiteral(const QString &text, QString *rest)
{
    if (!text.startsWith(u'\''))
        return std::nullopt;
    QString body;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] != u'\'') {
            body.append(text[i]);
        } else if (i + 1 < text.size() && text[i + 1] == u'\'') {
            // 'it''s' x gives the body it's and leaves " x" in *rest; without a closing quote
            // *rest is untouched.
            body.append(u'\'');
            ++i;
        } else {
            *rest = text.mid(i + 1);
            return body;
        }
    }
    return std::nullopt;
}

} // namespace tds::sqltext
