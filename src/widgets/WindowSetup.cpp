#include "widgets/WindowSetup.h"

#include <QFont>
#include <QLabel>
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
    label->setGeometry(geometry);
    label->resize(qMax(geometry.width(), label->sizeHint().width()), geometry.height());
}

void setTabOrder(const QList<QWidget *> &widgets)
{
    for (qsizetype i = 1; i < widgets.size(); ++i)
        QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

void bringToFront(QWidget *window)
{
    window->showNormal();
    window->raise();
    window->activateWindow();
}

} // namespace WindowSetup
