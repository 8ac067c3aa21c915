/*
 * Builds the lines of one SQL batch for a block of accounts from the discrepancy query's template.
 */
#include "scan/ScanBatch.h"

#include "data/DatabaseError.h"
#include "frmMain/DiscrepancyQuery.h"

namespace ScanBatch {

QStringList lines(const QList<Account> &block, const QString &module)
{
    if (block.isEmpty())
        throw DatabaseError(QStringLiteral("No account to check."));
    // The keys go into the SQL text as they stand, so all are checked before a line is built; one
    // bad key refuses the whole block.
    for (const Account &account : block) {
        if (!DiscrepancyQuery::isAccountKey(account.key)) {
            throw DatabaseError(
                QStringLiteral("The key \"%1\" of account %2 is not a whole number in the"
                               " range of INT; the accounts were not checked.")
                    .arg(account.key, account.code));
        }
    }
    const QStringList &sample = DiscrepancyQuery::templateLines();
    // Index 3 is the template's fourth line; the three before it are written once per batch.
    const QStringList perAccount = sample.mid(3);
    QStringList lines{DiscrepancyQuery::accountLine(block.first().key),
                      DiscrepancyQuery::moduleLine(module), sample.at(2)};
    lines.reserve(3 + block.size() * (perAccount.size() + 1));
    for (const Account &account : block) {
        lines.append(QStringLiteral("SET @Dclink = %1;").arg(account.key));
        lines.append(perAccount);
    }
    return lines;
}

} // namespace ScanBatch
