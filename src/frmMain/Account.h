#pragma once

#include <QString>

// An account of a module's list: the module whose list holds it, its key as "GO"
// sends it (dclink), and the code and name a person knows it by.
struct Account
{
    QString module{};
    QString key{};
    QString code{};
    QString name{};
    bool operator==(const Account &) const = default;
};
