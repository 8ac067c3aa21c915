/*
 * Parses a batch that starts by declaring @Dclink, line by line: account key, module, then a
 * comparison of the rest with a fixed template. Each parser returns either its value or an
 * SqlError, and run stops at the first error. The whole batch is parsed before data is read, so a
 * syntax error gives a single answer and no rows. The computing is left to DiscrepancyRows, or to
 * AllocationsOracle for its form. The batch builders use the same template that the parser checks
 * against.
 */
#include "tdsserver/DiscrepancyOracle.h"

#include "tdsserver/AllocationsOracle.h"
#include "tdsserver/DiscrepancyRows.h"
#include "tdsserver/SqlText.h"

#include <QRegularExpression>

namespace tds {

// Compared character for character, tabs and trailing spaces included. Positions matter too: 0 and
// 1 are replaced by the builders, 2 occurs once per batch, and 3 to 29 are repeated for each
// account in the batched form.
static const char *const templateText[] = {
    "DECLARE @Dclink INT = 382",
    "      , @MODULE CHAR(2) = 'AR' ",
    "\t  , @now DATE = GETDATE();",
    "",
    "WITH CTE_allocs",
    "AS (SELECT *",
    "\tFROM   dbo._efnAllocsARAP(@MODULE, @now, 1, 0, @Dclink, NULL) )",
    "   , cte_to",
    "AS (SELECT\t CTE_allocs.iFromRecID",
    "\t\t   , SUM(CTE_allocs.fAmount) localAllocated",
    "\t\t   , SUM(CTE_allocs.fAmountForeign) foreignAllocated",
    "\tFROM\t CTE_allocs",
    "\tGROUP BY CTE_allocs.iFromRecID)",
    "   , cte_from",
    "AS (SELECT\t CTE_allocs.iToRecID",
    "\t\t   , SUM(CTE_allocs.fAmount) localAllocated",
    "\t\t   , SUM(CTE_allocs.fAmountForeign) foreignAllocated",
    "\tFROM\t CTE_allocs",
    "\tGROUP BY CTE_allocs.iToRecID)",
    "SELECT\t\t\tCAST(ISNULL(cte_to.localAllocated, 0) -"
    " ISNULL(cte_from.localAllocated, 0) AS NUMERIC(18, 2)) AS"
    " Trandifference",
    "\t\t\t  , cte_to.iFromRecID",
    "\t\t\t  , cte_to.localAllocated AllocatedTo",
    "\t\t\t  , cte_to.foreignAllocated ForeignAllocatedTo",
    "\t\t\t  , cte_from.localAllocated AllocatedFrom",
    "\t\t\t  , cte_from.foreignAllocated ForeignAllocatedFrom",
    "\t\t\t  , pr.cAllocs",
    "FROM\t\t\tcte_to",
    "FULL OUTER JOIN cte_from ON cte_to.iFromRecID = cte_from.iToRecID",
    "INNER JOIN\t\tdbo.PostAR pr ON pr.AutoIdx = ISNULL(cte_to.iFromRecID,"
    " cte_from.iToRecID)",
    "WHERE\t\t\tCAST(ISNULL(cte_to.localAllocated, 0) AS NUMERIC(18, 2))"
    " <> CAST(ISNULL(cte_from.localAllocated, 0) AS NUMERIC(18, 2));",
};

const QStringList &DiscrepancyOracle::templateLines()
{
    static const QStringList lines = [] {
        QStringList out;
        for (const char *line : templateText)
            out.append(QString::fromLatin1(line));
        return out;
    }();
    return lines;
}

QString DiscrepancyOracle::batch(const QString &key, const QString &moduleLiteral)
{
    QStringList lines = templateLines();
    // Key and module are inserted as given, so a test can also build a batch that the parser must
    // refuse.
    lines[0] = QStringLiteral("DECLARE @Dclink INT = ") + key;
    lines[1] = QStringLiteral(", @MODULE CHAR(2) = ") + moduleLiteral;
    return lines.join(QStringLiteral("\r\n"));
}

QString DiscrepancyOracle::batched(const QStringList &keys, const QString &moduleLiteral)
{
    const QStringList &lines = templateLines();
    // value(0) gives an empty string for an empty list, where at(0) would assert.
    QStringList batch{QStringLiteral("DECLARE @Dclink INT = ") + keys.value(0),
                      QStringLiteral(", @MODULE CHAR(2) = ") + moduleLiteral, lines[2]};
    for (const QString &key : keys)
        batch << QStringLiteral("SET @Dclink = %1;").arg(key) << lines.mid(3);
    return batch.join(QStringLiteral("\r\n"));
}

bool DiscrepancyOracle::matches(const QString &normalisedSql)
{
    // Only the beginning is checked, so that a batch that goes wrong later still reaches run and
    // gets an error naming the place.
    return normalisedSql.startsWith(QStringLiteral("declare @dclink "));
}

static QString firstToken(const QString &text)
{
    const QStringList words = sqltext::tokens(text);
    // Text without any token is named as it stands, trimmed.
    return words.isEmpty() ? text.trimmed() : words.first();
}

// The INT value after "=": a whole number in range, else the server's error.
static std::variant<qint64, SqlError> keyValue(const QString &text)
{
    const QString value = text.trimmed();
    static const QRegularExpression integer(QStringLiteral(R"(^[+-]?\s*\d+$)"));
    if (!integer.match(value).hasMatch())
        return syntaxError(firstToken(value));
    bool ok = false;
    // The pattern allows blanks after the sign, which toLongLong does not, so "- 5" is read as -5.
    const qint64 key = QString(value).remove(u' ').remove(u'\t').toLongLong(&ok);
    // A number too long for 64 bits clears ok and gets the same error as 2147483648, the first
    // value above the INT range.
    if (!ok || key < INT32_MIN || key > INT32_MAX)
        return SqlError{8115, 16, QStringLiteral("Arithmetic overflow error converting "
                                                 "expression to data type int.")};
    return key;
}

static std::variant<qint64, SqlError> accountKey(const QString &line)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*DECLARE\s+@Dclink\s+INT\s*=(.*)$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(line);
    // The pattern leaves the value open, so a wrong value gets its own error from keyValue; this
    // one is for a broken declaration.
    if (!m.hasMatch())
        return syntaxError(firstToken(line.mid(line.indexOf(u'@'))));
    if (m.captured(1).trimmed().isEmpty())
        return syntaxError(QStringLiteral(","));   // the comma that starts line 2
    return keyValue(m.captured(1));
}

// "SET @Dclink = <key>;" of the batched form.
static std::variant<qint64, SqlError> nextAccountKey(const QString &line)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*SET\s+@Dclink\s*=(.*);\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(line);
    if (!m.hasMatch())
        return syntaxError(line.trimmed().left(60));
    // With no value, the semicolon is the next thing a parser meets, so the error names it.
    if (m.captured(1).trimmed().isEmpty())
        return syntaxError(QStringLiteral(";"));
    return keyValue(m.captured(1));
}

static bool isNextAccountLine(const QString &line)
{
    // A loose test that only chooses the form. A line such as "SET @Other = 1" counts as batched
    // and is then refused by nextAccountKey.
    return line.trimmed().startsWith(QStringLiteral("SET "), Qt::CaseInsensitive);
}

static std::variant<QString, SqlError> moduleValue(const QString &line)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*,\s*@MODULE\s+CHAR\s*\(\s*2\s*\)\s*=\s*(.*)$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(line);
    if (!m.hasMatch())
        return syntaxError(firstToken(line));
    const QString literal = m.captured(1);
    QString rest;
    const auto body = sqltext::stringLiteral(literal, &rest);
    // A literal that opens with a quote but has no body was never closed, which is error 105;
    // anything else that is no literal is a plain syntax error.
    if (!body && literal.startsWith(u'\''))
        return SqlError{105, 15, QStringLiteral("Unclosed quotation mark after the character "
                                                "string '%1'.").arg(literal.mid(1))};
    if (!body)
        return syntaxError(firstToken(literal));
    if (!rest.trimmed().isEmpty())
        return syntaxError(firstToken(rest));
    // 'ARX' becomes 'AR'. A shorter 'A' is not padded, as the row query ignores trailing spaces.
    return body->left(2);
}

// Template lines from..29 expected at lines[at]...; the error names the first
// line that differs or is missing.
static std::optional<SqlError> checkTemplate(const QStringList &lines, qsizetype at,
                                             qsizetype from)
{
    const QStringList &expected = DiscrepancyOracle::templateLines();
    for (qsizetype i = from; i < expected.size(); ++i, ++at) {
        // The batch ended too early, so the error names the last line there is.
        if (at >= lines.size())
            return syntaxError(firstToken(lines.last()));
        if (lines[at] != expected[i])
            return syntaxError(lines[at].trimmed().left(60));
    }
    return std::nullopt;
}

// The accounts of the batched form, or the error that stops it from compiling.
static std::variant<QList<qint64>, SqlError> batchedKeys(const QStringList &lines)
{
    // 30 template lines less the three at the top, plus one SET line, make 28. Groups thus start
    // at indexes 3, 31, 59 and so on.
    const qsizetype groupSize = DiscrepancyOracle::templateLines().size() - 2;
    QList<qint64> keys;
    // Lines left over after a complete group are read as the start of another and must begin with
    // a valid SET.
    for (qsizetype at = 3; at < lines.size(); at += groupSize) {
        const auto key = nextAccountKey(lines[at]);
        if (const auto *error = std::get_if<SqlError>(&key))
            return *error;
        if (auto error = checkTemplate(lines, at + 1, 3))
            return *error;
        keys.append(std::get<qint64>(key));
    }
    return keys;
}

QList<Answer> DiscrepancyOracle::run(sqlite3 *db, const QString &sql)
{
    // Splitting at LF and then dropping a CR accepts both kinds of line end.
    QStringList lines = sql.split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // Forgives one blank line at the end, but only beyond the template's length, so a batch that
    // is too short is still reported as such.
    if (lines.size() > templateLines().size() && lines.last().trimmed().isEmpty())
        lines.removeLast();

    const auto key = accountKey(lines[0]);
    if (const auto *error = std::get_if<SqlError>(&key))
        return {*error};
    if (lines.size() < 2)
        return {syntaxError(QString::number(std::get<qint64>(key)))};
    const auto module = moduleValue(lines[1]);
    if (const auto *error = std::get_if<SqlError>(&module))
        return {*error};
    if (AllocationsOracle::matches(lines))
        return {AllocationsOracle::run(db, std::get<qint64>(key), std::get<QString>(module))};
    QList<qint64> keys{std::get<qint64>(key)};
    if (lines.size() > 3 && isNextAccountLine(lines[3])) {
        if (lines[2] != templateLines()[2])
            return {syntaxError(lines[2].trimmed().left(60))};
        const auto batched = batchedKeys(lines);
        if (const auto *error = std::get_if<SqlError>(&batched))
            return {*error};
        keys = std::get<QList<qint64>>(batched);
    } else if (auto error = checkTemplate(lines, 2, 2)) {
        return {*error};
    } else if (lines.size() > templateLines().size()) {
        return {syntaxError(firstToken(lines[templateLines().size()]))};
    }
    QList<Answer> answers;
    for (const qint64 account : std::as_const(keys)) {
        // The error is appended before the loop ends: if the second of three accounts fails, the
        // answers are one result and one error.
        answers.append(DiscrepancyRows::compute(db, account, std::get<QString>(module)));
        if (std::holds_alternative<SqlError>(answers.last()))
            break;
    }
    return answers;
}

} // namespace tds
