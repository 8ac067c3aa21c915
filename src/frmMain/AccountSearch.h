#pragma once

#include <QList>
#include <QString>
#include <QStringView>

class Query;

// Type-ahead over the account list: the first account (in list order) whose
// code starts with the typed text, else the first whose name does, without
// regard to case. Each column keeps its values case-folded in one block, with
// the first four units of each packed in a word of its own. A column whose
// folded values are in order (the codes, as the list comes ordered by them) is
// searched by halving; any other column is scanned through the packed words,
// comparing in full only the values that begin like the typed text.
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
    class Column
    {
    public:
        void append(const QString &value);
        void finish();
        [[nodiscard]] int firstStartingWith(QStringView prefix) const;

    private:
        QString m_text;                 // every folded value, one after the other
        QList<qsizetype> m_starts{0};   // where row i begins, and where the last ends
        QList<quint64> m_heads;         // the first four units of each value, packed;
                                        // only while the values are not in order
        bool m_inOrder = false;
        [[nodiscard]] int rows() const;
        [[nodiscard]] QStringView value(int row) const;
        [[nodiscard]] int firstByHalving(QStringView prefix) const;
        [[nodiscard]] int firstByScanning(QStringView prefix) const;
    };

    Column m_codes;
    Column m_names;
};
