#pragma once

#include "frmMain/Account.h"

#include <QString>
#include <QStringList>

#include <optional>

class Query;

// What the main window says beside "GO": where it is connected, and which
// account the grid shows and what was found there.
namespace ResultStatus {

// Two short lines for the narrow place beside "GO", and the whole sentence;
// whole is the brief line that carries the figures (the count and the amount),
// never to be shortened; empty when no line does.
struct Text
{
    QString brief;
    QString full;
    QString whole{};
};

// What one "GO" found for an account.
struct Finding
{
    Account account{};
    bool failed = false;
    int transactions = 0;
    QString totalDifference{};   // the exact sum of Trandifference without signs, grouped
    qint64 milliseconds = 0;
};

// "DemoAccounts on 127.0.0.1 as demo", from the connection's parameter list.
[[nodiscard]] Text connected(const QStringList &params);

// The account the grid shows and what was found; when selected is another
// account (or none), says that the grid does not show the selected one.
[[nodiscard]] Text finding(const Finding &shown, const std::optional<Account> &selected);

// The finding in q, just opened for account.
[[nodiscard]] Finding found(const Account &account, const Query &q, qint64 milliseconds);

// The exact sum of decimals written with a point ("-1234.5"), each taken without
// its sign so that differences do not cancel out, as a figure for reading
// ("1,234.50": grouped, at least two decimals, nothing rounded); empty when a
// value is not such a decimal or longer than 20 + 6 digits.
[[nodiscard]] QString absoluteSum(const QStringList &values);

} // namespace ResultStatus
