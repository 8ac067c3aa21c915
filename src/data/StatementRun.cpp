/*
 * Sends a batch over a link, opening one first if there is none, and decides what a failure means
 * for that link. Both ways of running, into result or result by result, pass their call to one
 * retry loop. After the run, link is either fit to keep or null.
 */
#include "data/StatementRun.h"

#include "data/DatabaseError.h"
#include "data/Link.h"
#include "data/OdbcDiagnostics.h"

#include <QScopeGuard>

namespace {

// FreeTDS reports a connection that broke while idle as "Unknown error": say only
// what happened then.
QString lostLinkMessage(const QString &driverText)
{
    const QString lost = QStringLiteral("The connection to the server was lost");
    // The text "Unknown error" is left out; any other driver text follows after a colon.
    if (driverText.isEmpty() || driverText.compare(u"Unknown error", Qt::CaseInsensitive) == 0)
        return lost + u'.';
    return lost + QStringLiteral(": ") + driverText;
}

} // namespace

void StatementRun::execute()
{
    execute(cancellation);
}

void StatementRun::execute(Cancellation &stopper)
{
    retrying([this, &stopper](SQLHDBC dbc, bool *answered) {
        result = Batch::run(dbc, sql, pool, &stopper, answered, resultBound);
    });
}

void StatementRun::executeEach(Cancellation &stopper,
                               const std::function<void(BatchResult &)> &take)
{
    retrying([&](SQLHDBC dbc, bool *answered) {
        Batch::each(dbc, sql, pool, &stopper, answered, take, resultBound);
    });
}

void StatementRun::retrying(const std::function<void(SQLHDBC dbc, bool *answered)> &batch)
{
    // Set on every way out, including a failure to connect, which leaves the loop at once because
    // Link::open() stands outside the try.
    const auto done = qScopeGuard([this] { finished = true; });
    for (bool retried = false;; retried = true) {
        if (!link)
            link = Link::open(params, loginTimeout);
        bool answered = false;
        try {
            batch(link->handle(), &answered);
            return;
        } catch (const DatabaseError &error) {
            // A cancelled batch counts as lost only if the link itself is dead; its SQL state
            // alone doesn't decide.
            const bool lost = link->dead()
                              || (!error.cancelled()
                                  && OdbcDiagnostics::isLinkLost(error.sqlState()));
            if (!lost)
                throw;
            // Dropped before any throw, so the owner gets null back, and a second pass of the loop
            // connects anew.
            link.reset();
            if (error.cancelled())
                throw;
            // Sends again once at most, and only if nothing was answered: after an answer, take
            // may already have received results and would get them twice.
            if (!answered && !retried)
                continue;
            throw DatabaseError(lostLinkMessage(error.message()), error.sqlState(),
                                error.nativeError());
        }
    }
}
