#include "DoubleClickFilter.h"

#include <QEvent>
#include <QWidget>

DoubleClickFilter::DoubleClickFilter(QWidget *watched)
    : QObject(watched)
{
    watched->installEventFilter(this);
    const QList<QWidget *> children = watched->findChildren<QWidget *>();
    for (QWidget *child : children)
        child->installEventFilter(this);
}

bool DoubleClickFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick)
        emit doubleClicked();
    return QObject::eventFilter(watched, event);
}
