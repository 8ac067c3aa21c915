#include "tdsserver/DiscrepancyOracle.h"

#include "tdsserver/DiscrepancyRows.h"
#include "tdsserver/SqlText.h"

#include <QRegularExpression>

namespace tds {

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
    lines[0] = QStringLiteral("DECLARE @Dclink INT = ") + key;
    lines[1] = QStringLiteral(", @MODULE CHAR(2) = ") + moduleLiteral;
    return lines.join(QStringLiteral("\r\n"));
}

bool DiscrepancyOracle::matches(const QString &normalisedSql)
{
    return normalisedSql.startsWith(QStringLiteral("declare @dclink "));
}

static QString firstToken(const QString &text)
{
    const QStringList words = sqltext::tokens(text);
    return words.isEmpty() ? text.trimmed() : words.first();
}

static std::variant<qint64, SqlError> accountKey(const QString &line)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*DECLARE\s+@Dclink\s+INT\s*=(.*)$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(line);
    if (!m.hasMatch())
        return syntaxError(firstToken(line.mid(line.indexOf(u'@'))));
    const QString value = m.captured(1).trimmed();
    if (value.isEmpty())
        return syntaxError(QStringLiteral(","));   // the comma that starts line 2
    static const QRegularExpression integer(QStringLiteral(R"(^[+-]?\s*\d+$)"));
    if (!integer.match(value).hasMatch())
        return syntaxError(firstToken(value));
    bool ok = false;
    const qint64 key = QString(value).remove(u' ').remove(u'\t').toLongLong(&ok);
    if (!ok || key < INT32_MIN || key > INT32_MAX)
        return SqlError{8115, 16, QStringLiteral("Arithmetic overflow error converting "
                                                 "expression to data type int.")};
    return key;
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
    if (!body && literal.startsWith(u'\''))
        return SqlError{105, 15, QStringLiteral("Unclosed quotation mark after the character "
                                                "string '%1'.").arg(literal.mid(1))};
    if (!body)
        return syntaxError(firstToken(literal));
    if (!rest.trimmed().isEmpty())
        return syntaxError(firstToken(rest));
    return body->left(2);
}

static std::optional<SqlError> checkTemplate(const QStringList &lines)
{
    const QStringList &expected = DiscrepancyOracle::templateLines();
    for (qsizetype i = 2; i < expected.size(); ++i) {
        if (i >= lines.size())
            return syntaxError(firstToken(lines.last()));
        if (lines[i] != expected[i])
            return syntaxError(lines[i].trimmed().left(60));
    }
    if (lines.size() > expected.size())
        return syntaxError(firstToken(lines[expected.size()]));
    return std::nullopt;
}

Answer DiscrepancyOracle::run(sqlite3 *db, const QString &sql)
{
    QStringList lines = sql.split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    if (lines.size() > templateLines().size() && lines.last().trimmed().isEmpty())
        lines.removeLast();

    const auto key = accountKey(lines[0]);
    if (const auto *error = std::get_if<SqlError>(&key))
        return *error;
    if (lines.size() < 2)
        return syntaxError(QString::number(std::get<qint64>(key)));
    const auto module = moduleValue(lines[1]);
    if (const auto *error = std::get_if<SqlError>(&module))
        return *error;
    if (auto error = checkTemplate(lines))
        return *error;
    return DiscrepancyRows::compute(db, std::get<qint64>(key), std::get<QString>(module));
}

} // namespace tds
