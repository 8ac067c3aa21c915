/*
 * Answers Qt's data and header requests from the few methods a derived model supplies: column(),
 * value() and the two sort hooks. It also holds the readers for the other side, which ask any
 * model for these roles and fall back to plain text when they get no answer.
 */
#include "data/TableModel.h"

#include "data/ValueText.h"

QVariant TableModel::sortKey(int row, int column) const
{
    return value(row, column);
}

ColumnType TableModel::sortKind(int column) const
{
    // this-> is needed because the parameter hides the method of the same name.
    return this->column(column).type;
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid indexes and those of another model or out of range, so column() and
    // value() can rely on their arguments.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // The grid's text may be cut short; TextRole below gives the same cell whole.
        return ValueText::gridText(value(index.row(), index.column()),
                                   column(index.column()).type);
    case Qt::TextAlignmentRole:
        return alignment(column(index.column()));
    case TextRole:
        return displayText(value(index.row(), index.column()), column(index.column()));
    case ValueRole:
        return value(index.row(), index.column());
    case SortRole:
        return sortKey(index.row(), index.column());
    default:
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and sections out of range go to Qt's default, so column() is not called for
    // them.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return column(section).name;
    case ColumnRole:
        return QVariant::fromValue(column(section));
    case SortKindRole:
        return QVariant::fromValue(sortKind(section));
    default:
        return QAbstractTableModel::headerData(section, orientation, role);
    }
}

QString TableModel::displayText(const QVariant &value, const QueryColumn &column)
{
    return Query::displayText(value, column.type);
}

QVariant TableModel::alignment(const QueryColumn &column)
{
    // The invalid QVariant for the remaining kinds leaves the alignment to the view.
    switch (column.type) {
    case ColumnType::Integer:
    case ColumnType::Decimal:
    case ColumnType::Float:
    case ColumnType::Real:
    case ColumnType::Money:
    case ColumnType::Bit:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QueryColumn TableModel::columnOf(const QAbstractItemModel &model, int column)
{
    // Goes through headerData() and not a cast to TableModel, so it also works on a proxy that
    // passes the header on.
    const QVariant described = model.headerData(column, Qt::Horizontal, ColumnRole);
    if (described.canConvert<QueryColumn>())
        return described.value<QueryColumn>();
    return {model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
            ColumnType::Text};
}

QString TableModel::textOf(const QAbstractItemModel &model, int row, int column)
{
    const QModelIndex index = model.index(row, column);
    const QVariant whole = model.data(index, TextRole);
    // Tests for a valid answer, not for a filled one: an empty TextRole text is kept, and only a
    // model that doesn't know the role is asked for its display text.
    return (whole.isValid() ? whole : model.data(index, Qt::DisplayRole)).toString();
}
