#include "frmMain/AccountSearch.h"

#include "data/Query.h"

namespace {

QList<QString> columnTexts(const Query &query, const QString &name)
{
    const int column = query.columnIndex(name);
    QList<QString> texts;
    if (column < 0)
        return texts;
    texts.reserve(query.rowCount());
    for (int row = 0; row < query.rowCount(); ++row)
        texts.append(query.value(row, column).toString());
    return texts;
}

} // namespace

AccountSearch::AccountSearch(const QList<QString> &codes, const QList<QString> &names)
    : m_codes(folded(codes))
    , m_names(folded(names))
{
}

AccountSearch::AccountSearch(const Query &accounts)
    : AccountSearch(columnTexts(accounts, QStringLiteral("account")),
                    columnTexts(accounts, QStringLiteral("name")))
{
}

AccountSearch::Column AccountSearch::folded(const QList<QString> &values)
{
    Column column;
    column.starts.reserve(values.size() + 1);
    for (const QString &value : values) {
        column.starts.append(column.text.size());
        column.text += value.toCaseFolded();
    }
    column.starts.append(column.text.size());
    return column;
}

int AccountSearch::Column::firstStartingWith(QStringView prefix) const
{
    const QChar *data = text.constData();
    const qsizetype rows = starts.size() - 1;
    for (qsizetype row = 0; row < rows; ++row) {
        const qsizetype start = starts[row];
        if (starts[row + 1] - start >= prefix.size() && data[start] == prefix.front()
            && QStringView(data + start, prefix.size()) == prefix) {
            return int(row);
        }
    }
    return -1;
}

int AccountSearch::find(QStringView typed) const
{
    if (typed.isEmpty())
        return -1;
    const QString prefix = typed.toString().toCaseFolded();
    const int row = m_codes.firstStartingWith(prefix);
    return row >= 0 ? row : m_names.firstStartingWith(prefix);
}
