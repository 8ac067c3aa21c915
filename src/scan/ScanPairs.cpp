#include "scan/ScanPairs.h"

#include "data/ConnectionString.h"
#include "data/DatabaseError.h"

namespace ScanPairs {

QList<ScanPair> chosen(const QStringList &databases, const QStringList &modules)
{
    QList<ScanPair> pairs;
    for (const QString &database : databases) {
        for (const QString &module : modules)
            pairs.append({.database = database, .module = module});
    }
    return pairs;
}

QString skipWhenConnecting(const DatabaseError &error)
{
    // Cannot open database; the server principal cannot access it.
    const int number = error.nativeError();
    return number == 4060 || number == 916 ? QString(cannotOpen) : QString();
}

QString skipWhenReading(const DatabaseError &error)
{
    // Invalid object or column, no such procedure or function, permission denied.
    static constexpr int missing[] = {207, 208, 229, 230, 2812, 4121};
    const int number = error.nativeError();
    return std::find(std::begin(missing), std::end(missing), number) != std::end(missing)
               ? QString(notAccounting)
               : QString();
}

} // namespace ScanPairs
