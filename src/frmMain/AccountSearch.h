#pragma once

#include <QList>
#include <QString>
#include <QStringView>

class Query;

// Type-ahead over the account list: the first account whose code starts with
// the typed text, else the first whose name does, without regard to case. The
// folded codes and names are kept in one block each, so that a keystroke is a
// scan through contiguous memory, well under a millisecond for 100,000 accounts.
class AccountSearch
{
public:
    AccountSearch() = default;
    AccountSearch(const QList<QString> &codes, const QList<QString> &names);
    // The columns "account" and "name" of the loaded account list.
    explicit AccountSearch(const Query &accounts);

    // The row of the account typed, or -1 when neither a code nor a name
    // starts with it (or typed is empty).
    [[nodiscard]] int find(QStringView typed) const;

private:
    struct Column
    {
        QString text;               // every folded value, one after the other
        QList<qsizetype> starts;    // where row i begins; one more entry for the end
        [[nodiscard]] int firstStartingWith(QStringView prefix) const;
    };
    static Column folded(const QList<QString> &values);

    Column m_codes;
    Column m_names;
};
