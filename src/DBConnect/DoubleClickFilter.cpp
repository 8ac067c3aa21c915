/*
 * Remembers a double-click press and reports it at the next button release.
 */
#include "DBConnect/DoubleClickFilter.h"

#include <QEvent>
#include <QWidget>

DoubleClickFilter::DoubleClickFilter(QWidget *watched)
    : QObject(watched)
{
    watched->installEventFilter(this);
    // Only children that exist now are watched, so the filter must be created after the widget is
    // fully built.
    const QList<QWidget *> children = watched->findChildren<QWidget *>();
    for (QWidget *child : children)
        child->installEventFilter(this);
}

bool DoubleClickFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        m_doubleClicked = true;
    } else if (event->type() == QEvent::MouseButtonRelease && m_doubleClicked) {
        // Cleared before emitting, so one double-click is reported once.
        m_doubleClicked = false;
        emit doubleClicked();
    }
    return QObject::eventFilter(watched, event);
}
