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
    // Cannot open the database (at the login, or made current after it: no such
    // database, offline, being recovered or restored, single user, in transition, a
    // replica that cannot be read); the server principal cannot access it.
    static constexpr int unopenable[] = {4060, 911, 916, 922, 924, 927, 942, 952, 976, 978};
    const int number = error.nativeError();
    return std::find(std::begin(unopenable), std::end(unopenable), number)
                   != std::end(unopenable)
               ? QString(cannotOpen)
               : QString();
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
