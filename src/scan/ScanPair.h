#pragma once

#include <QString>

// One ledger of one database: what a check of a whole server goes through, one
// after the other.
struct ScanPair
{
    QString database{};
    QString module{};   // "AR" or "AP"
    bool operator==(const ScanPair &) const = default;
};
