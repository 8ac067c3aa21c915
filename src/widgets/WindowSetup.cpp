/*
 * Helpers that give windows their font, label places, tab order, size and position. Each acts at
 * once on the widgets passed in and keeps no state.
 */
#include "widgets/WindowSetup.h"

#include <QFont>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace WindowSetup {

void useWindowFont(QWidget *window)
{
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    window->setFont(tahoma);
}

void place(QLabel *label, const QRect &geometry)
{
    // The size hint depends on the label's text and font, so both must be set before this call.
    label->setGeometry(geometry);
    label->resize(qMax(geometry.width(), label->sizeHint().width()), geometry.height());
}

void setTabOrder(const QList<QWidget *> &widgets)
{
    // Qt links two widgets at a time, so a, b, c takes the pairs a-b and b-c; lists of none or one
    // change nothing.
    for (qsizetype i = 1; i < widgets.size(); ++i)
        QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

void fitToScreen(QWidget *window, const QSize &preferred)
{
    const QWidget *opener = window->parentWidget() ? window->parentWidget()->window() : window;
    const QRect room = opener->screen()->availableGeometry();
    // The frame the window system adds is not known before the window is shown.
    const int border = window->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4;
    const QSize frame(2 * border, 2 * border
                                      + window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    // The minimum size is applied last and so wins over both preferred and the room on the screen.
    const QSize size = preferred.boundedTo(room.size() - frame)
                           .expandedTo(window->minimumSize());
    window->resize(size);
    const QRect around = opener == window ? room : opener->frameGeometry();
    QRect placed(QPoint(), size + frame);
    placed.moveCenter(around.center());
    // QRect::right() is left plus width minus one, hence the + 1: in a room from 0 to 1919, a
    // frame 800 wide may start at 1120 at the latest.
    placed.moveLeft(qBound(room.left(), placed.left(), room.right() + 1 - placed.width()));
    placed.moveTop(qBound(room.top(), placed.top(), room.bottom() + 1 - placed.height()));
    window->move(placed.topLeft());
}

void bringToFront(QWidget *window)
{
    window->showNormal();
    window->raise();
    window->activateWindow();
}

} // namespace WindowSetup
