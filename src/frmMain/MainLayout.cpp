/*
 * Places the grid and both status labels by arithmetic on the window's size, without a Qt layout.
 * showStatusLine itself alters only the line and the window's height, so layOut has to follow it.
 */
#include "frmMain/MainLayout.h"

#include <QLabel>
#include <QTableView>
#include <QWidget>

namespace MainLayout {

QLabel *newStatusLine(QWidget *window)
{
    auto *line = new QLabel(window);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setFixedHeight(2 * line->fontMetrics().lineSpacing() + 4);
    line->hide();
    return line;
}

void showStatusLine(QWidget *window, QLabel *line, bool shown, const QString &text)
{
    // isHidden gives the line's own state even while the window is not on screen.
    if (shown == !line->isHidden())
        return;
    line->setText(text);
    line->setVisible(shown);
    const int room = line->height() + margin;
    window->resize(window->width(), window->height() + (shown ? room : -room));
}

void layOut(const QWidget *window, QTableView *grid, QLabel *status, QLabel *line)
{
    const int inner = qMax(0, window->width() - 2 * margin);
    status->resize(qMax(0, window->width() - statusLeft - margin), status->height());
    // At 784 by 561 with the line hidden, bottom is 553 and the grid gets 768 by 502.
    int bottom = window->height() - margin;
    if (!line->isHidden()) {
        line->setGeometry(margin, bottom - line->height(), inner, line->height());
        bottom = line->y() - margin;
    }
    grid->setGeometry(margin, gridTop, inner, qMax(0, bottom - gridTop));
}

} // namespace MainLayout
