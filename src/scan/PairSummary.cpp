/*
 * Turns a pair's summary into short texts; just a skipped pair's state carries its reason along.
 */
#include "scan/PairSummary.h"

QString PairSummary::stateText() const
{
    switch (state) {
    case State::Waiting:
        return QStringLiteral("waiting");
    case State::Checking:
        return QStringLiteral("checking");
    case State::Done:
        return QStringLiteral("done");
    case State::Skipped:
        return QStringLiteral("skipped: ") + reason;
    case State::Stopped:
        return QStringLiteral("stopped");
    case State::Failed:
        return QStringLiteral("failed");
    }
    // Reached only by a value outside the enumeration, since each named state returns above.
    return {};
}

QString PairSummary::name() const
{
    return database + u' ' + module;
}
