#pragma once

#include <QString>
#include <QStringList>

// The names an export is offered under, for every window's grids.
namespace ExportFileName {

// "DemoAccounts-AR-C0001-unbalanced.csv": what the rows come from, the widest
// first (a database or a server, a module, an account code, a transaction key;
// empty parts left out), then what the file holds, joined by "-", then a point and
// the suffix. Every character no file name may hold on Windows or Linux
// (\ / : * ? " < > | and control characters) becomes "_", and so does a leading
// point: "::1" names "__1-findings.xlsx".
[[nodiscard]] QString of(const QStringList &source, const QString &holds,
                         const QString &suffix);

} // namespace ExportFileName
