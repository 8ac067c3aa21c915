#pragma once

#include "data/Query.h"

#include <QAbstractTableModel>

// The one table protocol every grid's model speaks, so that the grid, copy, CSV,
// the workbook and sorting read any grid the same way, also through a proxy:
// - a column's header gives its title for Qt::DisplayRole and, for ColumnRole, its
//   QueryColumn: the title, the kind of its values and their decimals;
// - a cell gives its exact value for ValueRole (as Query gives values: Integer as
//   qlonglong, Decimal as the exact text the server sent, NULL as a null QVariant),
//   and what a person reads (Qt::DisplayRole, Qt::TextAlignmentRole), made from
//   the value and its column alone, in one place (displayText, alignment), so a
//   new kind of column shows alike in every grid;
// - sorting compares a cell's SortRole by the kind its header gives for
//   SortKindRole: the value by its column's kind unless a model says otherwise.
// A model derives from TableModel and says only how many rows it has, which
// columns and which values. The readers (columnOf, textOf) take any model; one
// that does not speak the protocol reads as columns of text.
class TableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int ValueRole = Qt::UserRole;
    static constexpr int ColumnRole = Qt::UserRole + 1;   // of the header: a QueryColumn
    static constexpr int SortRole = Qt::UserRole + 2;
    static constexpr int SortKindRole = Qt::UserRole + 3;   // of the header: a ColumnType
    static constexpr int TextRole = Qt::UserRole + 4;       // a cell's whole text

    using QAbstractTableModel::QAbstractTableModel;

    // column and row are within the model's counts.
    [[nodiscard]] virtual QueryColumn column(int column) const = 0;
    [[nodiscard]] virtual QVariant value(int row, int column) const = 0;
    // What sorting compares, and as which kind: by default the value and its
    // column's kind.
    [[nodiscard]] virtual QVariant sortKey(int row, int column) const;
    [[nodiscard]] virtual ColumnType sortKind(int column) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // How a value of a column reads (NULL empty, decimals exactly as sent, ...).
    [[nodiscard]] static QString displayText(const QVariant &value, const QueryColumn &column);
    // Numbers right-aligned, the rest as the view likes.
    [[nodiscard]] static QVariant alignment(const QueryColumn &column);

    // A column of any model: its QueryColumn, or a text column titled as its header.
    [[nodiscard]] static QueryColumn columnOf(const QAbstractItemModel &model, int column);
    // A cell of any model as copy and the exports take it: its whole text (the
    // grid cuts a long text or binary value, ValueText::gridText).
    [[nodiscard]] static QString textOf(const QAbstractItemModel &model, int row, int column);
};
