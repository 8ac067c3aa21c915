#pragma once

#include "scan/ScanPair.h"

#include <QList>
#include <QString>
#include <QStringList>

class DatabaseError;

// The rules of a check that goes through several (database, module) pairs.
namespace ScanPairs {

// Every chosen database with every chosen module, in the order given.
[[nodiscard]] QList<ScanPair> chosen(const QStringList &databases, const QStringList &modules);


// Why a pair is skipped rather than the check failing: empty when the error is a
// failure. Connecting: the login cannot open the database (it is gone, offline,
// restoring or otherwise unusable, or the login has no access to it), whether named
// at the login or made current after it. Reading its account list or its first
// block: it has no such table or function, or the login no right to use them.
inline constexpr QLatin1String cannotOpen{"the login cannot open this database"};
inline constexpr QLatin1String notAccounting{"not an accounting database"};
[[nodiscard]] QString skipWhenConnecting(const DatabaseError &error);
[[nodiscard]] QString skipWhenReading(const DatabaseError &error);

} // namespace ScanPairs
