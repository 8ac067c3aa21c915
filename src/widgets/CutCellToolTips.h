#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

// A cell whose text the grid cuts (too wide for its column, or too long to show
// whole) shows its whole text, as copy and the exports take it, in a tooltip,
// as plain text; a cell shown whole shows none.
class CutCellToolTips : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Becomes view's item delegate; lives as long as view does.
    static CutCellToolTips *attach(QAbstractItemView *view);

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view,
                   const QStyleOptionViewItem &option, const QModelIndex &index) override;

private:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Whether the cell at index, drawn with option, shows less than its whole text.
    [[nodiscard]] bool isCut(const QStyleOptionViewItem &option, const QModelIndex &index,
                             const QWidget *view) const;
};
