#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

class Query;

// Read-only table over a query's rows, for the grid and the account lookup.
// By default every column shows, titled with its name; setVisibleColumns() picks
// some by name. NULL shows empty, numbers are right-aligned.
class QueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit QueryModel(QObject *parent = nullptr);

    void setQuery(Query *query);
    [[nodiscard]] Query *query() const;
    void setVisibleColumns(const QStringList &names);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QPointer<Query> m_query;
    QStringList m_visibleNames;
    QList<int> m_visible;   // query column per model column
    void remap();
};
