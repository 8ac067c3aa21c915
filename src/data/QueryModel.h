#pragma once

#include "data/Query.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

// Read-only table over a query's rows, for the grid and the account lookup.
// By default every column shows, titled with its name; setVisibleColumns() picks
// some by name. NULL shows empty, numbers are right-aligned.
class QueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The header of a column gives, for this role, its QueryColumn: the name, type
    // and decimals of the values under it (for a workbook's typed cells). Models
    // of other result grids answer it as well.
    static constexpr int ColumnRole = Qt::UserRole + 1;

    explicit QueryModel(QObject *parent = nullptr);

    void setQuery(Query *query);
    [[nodiscard]] Query *query() const;
    void setVisibleColumns(const QStringList &names);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The alignment of a column's values: numbers right, the rest as the view likes.
    [[nodiscard]] static QVariant alignment(ColumnType type);

private:
    QPointer<Query> m_query;
    QStringList m_visibleNames;
    QList<int> m_visible;   // query column per model column
    void remap();
};
