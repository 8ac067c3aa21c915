/*
 * Builds the SQL batch from the head of the discrepancy query's template, with its account and
 * module lines replaced, followed by fixed lines that pick out the unbalanced transactions.
 */
#include "allocations/AllocationsForm.h"

#include "frmMain/DiscrepancyQuery.h"

namespace AllocationsForm {

namespace {

// The discrepancy query's lines up to its common table expressions' end.
constexpr qsizetype sharedLines = 19;

// Indentation is tabs and spaces exactly as the statement was written. Long lines
// are split only here.
const QStringList &ownLines()
{
    // The full outer join keeps transactions allocated on one side only, and ISNULL counts the
    // missing side as 0. Both sums are compared at two decimals: 100.004 equals 100.00, 100.01
    // does not.
    static const QStringList lines{
        QStringLiteral("   , unbalanced"),
        QStringLiteral("AS (SELECT\t ISNULL(cte_to.iFromRecID, cte_from.iToRecID)"
                       " AS TransactionID"),
        QStringLiteral("\tFROM\t cte_to"),
        QStringLiteral("\tFULL OUTER JOIN cte_from ON cte_to.iFromRecID = cte_from.iToRecID"),
        QStringLiteral("\tWHERE\t CAST(ISNULL(cte_to.localAllocated, 0) AS NUMERIC(18, 2))"
                       " <> CAST(ISNULL(cte_from.localAllocated, 0) AS NUMERIC(18, 2)))"),
        QStringLiteral("SELECT\t\t\tunbalanced.TransactionID"),
        QStringLiteral("\t\t\t  , CTE_allocs.*"),
        QStringLiteral("FROM\t\t\tunbalanced"),
        QStringLiteral("INNER JOIN\t\tdbo.PostAR pr ON pr.AutoIdx = unbalanced.TransactionID"),
        QStringLiteral("INNER JOIN\t\tCTE_allocs"
                       " ON CTE_allocs.iFromRecID = unbalanced.TransactionID"
                       " OR CTE_allocs.iToRecID = unbalanced.TransactionID"),
        QStringLiteral("ORDER BY\t\tunbalanced.TransactionID, CTE_allocs.iFromRecID,"
                       " CTE_allocs.iToRecID;"),
    };
    return lines;
}

} // namespace

QStringList lines(const QString &key, const QString &module)
{
    // mid() gives a copy, so the template itself stays unchanged. If lines are added to or removed
    // from the template's head, sharedLines has to follow.
    QStringList form = DiscrepancyQuery::templateLines().mid(0, sharedLines);
    form[0] = DiscrepancyQuery::accountLine(key);
    form[1] = DiscrepancyQuery::moduleLine(module);
    return form + ownLines();
}

QString text(const QString &key, const QString &module)
{
    return lines(key, module).join(QStringLiteral("\r\n"));
}

} // namespace AllocationsForm
