/*
 * Shows the whole text of a cell when the mouse rests on one that is drawn cut. helpEvent() asks
 * isCut(), which compares the drawn text with the model's and then its width with the room in the
 * cell. Both take the whole text from TableModel::textOf().
 */
#include "widgets/CutCellToolTips.h"

#include "data/TableModel.h"
#include "widgets/PlainText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

CutCellToolTips *CutCellToolTips::attach(QAbstractItemView *view)
{
    auto *delegate = new CutCellToolTips(view);
    // The view takes no ownership of its delegate; the parent given above deletes it.
    view->setItemDelegate(delegate);
    return delegate;
}

bool CutCellToolTips::isCut(const QStyleOptionViewItem &option, const QModelIndex &index,
                            const QWidget *view) const
{
    QStyleOptionViewItem shown = option;
    initStyleOption(&shown, index);
    if (shown.text != TableModel::textOf(*index.model(), index.row(), index.column()))
        return true;   // the grid shows a long value cut
    const QStyle *style = view ? view->style() : QApplication::style();
    const QRect room = style->subElementRect(QStyle::SE_ItemViewItemText, &shown, view);
    // The style leaves a margin on each side of the text it draws.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // With room for 100 pixels and a margin of 3, 94 remain: a text 95 wide counts as cut.
    return shown.fontMetrics.horizontalAdvance(shown.text) > room.width() - 2 * margin;
}

bool CutCellToolTips::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (!isCut(option, index, view)) {
        // A tip left over from a neighbouring cell goes away here.
        QToolTip::hideText();
        return true;
    }
    const QString whole = TableModel::textOf(*index.model(), index.row(), index.column());
    QToolTip::showText(event->globalPos(), PlainText::toolTip(whole), view->viewport(),
                       option.rect);
    return true;
}
