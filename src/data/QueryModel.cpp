/*
 * Shows a query's rows as a table, translating each model column into a query column through a
 * list of indexes and reading values from the query on demand. The query's signals drive the
 * resets: the one before a change begins a reset, the one after it rebuilds the list and ends the
 * reset, so they must arrive in pairs.
 */
#include "data/QueryModel.h"

#include "data/Query.h"

QueryModel::QueryModel(QObject *parent)
    : TableModel(parent)
{
}

void QueryModel::setQuery(Query *query)
{
    if (query == m_query)
        return;
    beginResetModel();
    if (m_query)
        m_query->disconnect(this);
    m_query = query;
    if (m_query) {
        connect(m_query, &Query::aboutToChange, this, &QueryModel::beginResetModel);
        connect(m_query, &Query::changed, this, [this] {
            remap();
            endResetModel();
        });
        // Emptying the list makes columnCount() 0, so no view asks column() or value() for a query
        // that is gone.
        connect(m_query, &QObject::destroyed, this, [this] {
            beginResetModel();
            m_query = nullptr;
            m_visible.clear();
            endResetModel();
        });
    }
    remap();
    endResetModel();
}

Query *QueryModel::query() const
{
    return m_query;
}

void QueryModel::setVisibleColumns(const QStringList &names)
{
    beginResetModel();
    m_visibleNames = names;
    remap();
    endResetModel();
}

// Runs after every change of query, rows or names. Wanted names stay stored, so they apply again
// to the next result. Their order sets the column order, and unknown names are skipped: C, X, A
// over columns A, B, C gives 2, 0.
void QueryModel::remap()
{
    m_visible.clear();
    if (!m_query)
        return;
    if (m_visibleNames.isEmpty()) {
        for (int i = 0; i < m_query->columns().size(); ++i)
            m_visible.append(i);
        return;
    }
    for (const QString &name : std::as_const(m_visibleNames)) {
        const int column = m_query->columnIndex(name);
        if (column >= 0)
            m_visible.append(column);
    }
}

int QueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_query ? 0 : m_query->rowCount();
}

int QueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

// Needs a query and a column below columnCount(); neither is checked here.
QueryColumn QueryModel::column(int column) const
{
    return m_query->columns().at(m_visible.at(column));
}

QVariant QueryModel::value(int row, int column) const
{
    return m_query->value(row, m_visible.at(column));
}
