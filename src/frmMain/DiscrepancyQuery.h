#pragma once

#include <QString>
#include <QStringList>

class Query;

// The discrepancy query: a 30-line template whose first two lines carry the
// account key and the module.
namespace DiscrepancyQuery {

// The template as stored with the window, line by line, whitespace included.
[[nodiscard]] const QStringList &templateLines();

// Puts the template into q in place of its SQL lines.
void loadTemplate(Query &q);

// Whether a key given as text may stand in line 1: a whole number (optional sign,
// digits only) in the range of INT.
[[nodiscard]] bool isAccountKey(const QString &text);

// Line 1 for an account key given as text ("DECLARE @Dclink INT = 382"). Throws
// DatabaseError unless isAccountKey(key).
[[nodiscard]] QString accountLine(const QString &key);

// Line 2 for a module: the text as an SQL string literal, quotes doubled
// (", @MODULE CHAR(2) = 'AR'").
[[nodiscard]] QString moduleLine(const QString &module);

// Puts the current account's dclink of lookup and the module into lines 1 and 2
// of q. Throws DatabaseError when there is no current account or its key is not
// an integer; q is then as it was.
void prepare(Query &q, const Query &lookup, const QString &module);

// "GO" on the calling thread: prepare(), then opens q. The last result stays in
// q, and in the grid, until the new one replaces it; a failure leaves q closed.
// Throws what prepare() throws, and whatever opening q throws.
void run(Query &q, const Query &lookup, const QString &module);

} // namespace DiscrepancyQuery
