#include "frmMain/DiscrepancyQuery.h"

#include "data/DatabaseError.h"
#include "data/Query.h"
#include "frmMain/AccountList.h"

#include <limits>

namespace DiscrepancyQuery {

const QStringList &templateLines()
{
    // Indentation is tabs and spaces exactly as the query was written; line 2
    // ends in a space and line 4 is blank. Long lines are split only here.
    static const QStringList lines{
        QStringLiteral("DECLARE @Dclink INT = 382"),
        QStringLiteral("      , @MODULE CHAR(2) = 'AR' "),
        QStringLiteral("\t  , @now DATE = GETDATE();"),
        QStringLiteral(""),
        QStringLiteral("WITH CTE_allocs"),
        QStringLiteral("AS (SELECT *"),
        QStringLiteral("\tFROM   dbo._efnAllocsARAP(@MODULE, @now, 1, 0, @Dclink, NULL) )"),
        QStringLiteral("   , cte_to"),
        QStringLiteral("AS (SELECT\t CTE_allocs.iFromRecID"),
        QStringLiteral("\t\t   , SUM(CTE_allocs.fAmount) localAllocated"),
        QStringLiteral("\t\t   , SUM(CTE_allocs.fAmountForeign) foreignAllocated"),
        QStringLiteral("\tFROM\t CTE_allocs"),
        QStringLiteral("\tGROUP BY CTE_allocs.iFromRecID)"),
        QStringLiteral("   , cte_from"),
        QStringLiteral("AS (SELECT\t CTE_allocs.iToRecID"),
        QStringLiteral("\t\t   , SUM(CTE_allocs.fAmount) localAllocated"),
        QStringLiteral("\t\t   , SUM(CTE_allocs.fAmountForeign) foreignAllocated"),
        QStringLiteral("\tFROM\t CTE_allocs"),
        QStringLiteral("\tGROUP BY CTE_allocs.iToRecID)"),
        QStringLiteral("SELECT\t\t\tCAST(ISNULL(cte_to.localAllocated, 0)"
                       " - ISNULL(cte_from.localAllocated, 0) AS NUMERIC(18, 2))"
                       " AS Trandifference"),
        QStringLiteral("\t\t\t  , cte_to.iFromRecID"),
        QStringLiteral("\t\t\t  , cte_to.localAllocated AllocatedTo"),
        QStringLiteral("\t\t\t  , cte_to.foreignAllocated ForeignAllocatedTo"),
        QStringLiteral("\t\t\t  , cte_from.localAllocated AllocatedFrom"),
        QStringLiteral("\t\t\t  , cte_from.foreignAllocated ForeignAllocatedFrom"),
        QStringLiteral("\t\t\t  , pr.cAllocs"),
        QStringLiteral("FROM\t\t\tcte_to"),
        QStringLiteral("FULL OUTER JOIN cte_from ON cte_to.iFromRecID = cte_from.iToRecID"),
        QStringLiteral("INNER JOIN\t\tdbo.PostAR pr"
                       " ON pr.AutoIdx = ISNULL(cte_to.iFromRecID, cte_from.iToRecID)"),
        QStringLiteral("WHERE\t\t\tCAST(ISNULL(cte_to.localAllocated, 0) AS NUMERIC(18, 2))"
                       " <> CAST(ISNULL(cte_from.localAllocated, 0) AS NUMERIC(18, 2));"),
    };
    return lines;
}

void loadTemplate(Query &q)
{
    q.clearSql();
    for (const QString &line : templateLines())
        q.addLine(line);
}

bool isAccountKey(const QString &text)
{
    qsizetype digitsFrom = 0;
    if (text.startsWith(u'-') || text.startsWith(u'+'))
        digitsFrom = 1;
    // Catches the empty text (0 == 0) and a lone sign (1 == 1).
    if (digitsFrom == text.size())
        return false;
    // The text goes into the SQL as it stands, so it is checked character by character:
    // toLongLong() alone would also accept spaces around the number.
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return false;
    }
    // Digits only from here on, so the one thing left to fail is the range.
    bool ok = false;
    // Parsed in 64 bits so that 2147483648 is still read and then fails the INT bound; a number
    // too long even for that clears ok.
    const qlonglong value = text.toLongLong(&ok);
    return ok && value >= std::numeric_limits<qint32>::min()
              && value <= std::numeric_limits<qint32>::max();
}

QString accountLine(const QString &key)
{
    if (!isAccountKey(key)) {
        throw DatabaseError(
            QStringLiteral("The account key \"%1\" is not a whole number in the range of INT;"
                           " the discrepancy query was not run.").arg(key));
    }
    return QStringLiteral("DECLARE @Dclink INT = ") + key;
}

// Text as an SQL string literal: enclosed in single quotes, inner ones doubled.
static QString quotedString(const QString &text)
{
    QString quoted = text;
    // O'B becomes 'O''B', so a quote in the text does not end the literal early.
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

QString moduleLine(const QString &module)
{
    return QStringLiteral(", @MODULE CHAR(2) = ") + quotedString(module);
}

static QString currentAccountKey(const Query &lookup)
{
    if (!lookup.isOpen()) {
        throw DatabaseError(QStringLiteral(
            "No account is selected: the account list is not loaded."
            " Choose the module again to reload it."));
    }
    if (lookup.currentRow() < 0) {
        throw DatabaseError(QStringLiteral(
            "No account is selected. Pick an account from the account list."));
    }
    return lookup.fieldAsText(AccountList::keyColumn);
}

void prepare(Query &q, const Query &lookup, const QString &module)
{
    // Worked out before the first setLine(), so a throw for a missing account or a bad key leaves
    // q untouched.
    const QString first = accountLine(currentAccountKey(lookup));
    q.setLine(0, first);
    q.setLine(1, moduleLine(module));
}

void run(Query &q, const Query &lookup, const QString &module)
{
    try {
        prepare(q, lookup, module);
        q.open();
    } catch (...) {
        // Also reached when prepare() throws: the old result goes too, and the bare throw passes
        // on the original exception.
        q.close();
        throw;
    }
}

} // namespace DiscrepancyQuery
