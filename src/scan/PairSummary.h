#pragma once

#include <QString>

// What the check of one (database, module) pair came to, as the summary table
// shows it and an export lists it.
struct PairSummary
{
    enum class State { Waiting, Checking, Done, Skipped, Stopped, Failed };

    QString database{};
    QString module{};
    bool listed = false;    // its account list is known
    int accounts = 0;       // in the pair's account list, once it was read
    int checked = 0;
    int unbalanced = 0;     // accounts with unbalanced transactions
    int transactions = 0;
    QString total{};        // the out-of-balance total, as the grid's figures say it
    qint64 elapsedMs = 0;
    State state = State::Waiting;
    QString reason{};       // skipped: why ("not an accounting database")
    QString message{};      // skipped or failed: what the server said

    // "done", "skipped: not an accounting database", "stopped", "failed", ...
    [[nodiscard]] QString stateText() const;
    // "DemoTrading AR"
    [[nodiscard]] QString name() const;
};
