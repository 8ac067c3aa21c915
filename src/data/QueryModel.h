#pragma once

#include "data/Query.h"
#include "data/TableModel.h"

#include <QPointer>
#include <QStringList>

// Read-only table over a query's rows, for the grid and the account lookup, in
// the table protocol (TableModel). By default every column shows, titled with its
// name; setVisibleColumns() picks some by name.
class QueryModel : public TableModel
{
    Q_OBJECT
public:
    explicit QueryModel(QObject *parent = nullptr);

    void setQuery(Query *query);
    [[nodiscard]] Query *query() const;
    void setVisibleColumns(const QStringList &names);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QueryColumn column(int column) const override;
    [[nodiscard]] QVariant value(int row, int column) const override;

private:
    QPointer<Query> m_query;
    QStringList m_visibleNames;
    QList<int> m_visible;   // query column per model column
    void remap();
};
