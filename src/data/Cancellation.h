#pragma once

#include "data/DatabaseError.h"

#include <mutex>

#include "data/OdbcApi.h"

// Stops a statement that runs on another thread. cancel() may be called from any
// thread at any time; the thread that runs a statement registers it (Statement)
// for as long as it runs. SQLCancel is the one ODBC call the data layer makes
// across threads, and it is made under a lock that also guards the registration,
// so it never reaches a statement that has been freed.
//
// A request sticks: a statement registered after it is not started, and whoever
// ran the batch ends with error() once it is over, whatever the driver said. Use
// one object per run (or per runner that is started and stopped together), so
// that a late request cannot stop the next run.
class Cancellation
{
public:
    Cancellation() = default;
    Cancellation(const Cancellation &) = delete;
    Cancellation &operator=(const Cancellation &) = delete;

    void cancel();
    [[nodiscard]] bool requested() const;

    // What a cancelled run throws: reads "The statement was cancelled.",
    // cancelled() is true.
    [[nodiscard]] static DatabaseError error();

    // Keeps stmt within reach of cancel() while it lives; destroy it before the
    // statement is freed. Throws error() when the request came first. A null
    // cancellation registers nothing.
    class Statement
    {
    public:
        Statement(Cancellation *cancellation, SQLHSTMT stmt);
        ~Statement();
        Statement(const Statement &) = delete;
        Statement &operator=(const Statement &) = delete;

    private:
        Cancellation *m_cancellation;
    };

private:
    mutable std::mutex m_mutex;   // the two fields below
    SQLHSTMT m_statement = SQL_NULL_HSTMT;
    bool m_requested = false;
};
