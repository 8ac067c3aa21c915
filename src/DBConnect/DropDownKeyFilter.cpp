/*
 * Turns the drop-down keys into a signal and swallows the key press; other events pass through. It
 * covers the widget and the children it has at construction.
 */
#include "DBConnect/DropDownKeyFilter.h"

#include <QKeyEvent>
#include <QWidget>

DropDownKeyFilter::DropDownKeyFilter(QWidget *watched)
    : QObject(watched)
{
    watched->installEventFilter(this);
    const QList<QWidget *> children = watched->findChildren<QWidget *>();
    for (QWidget *child : children)
        child->installEventFilter(this);
}

bool DropDownKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Some platforms flag arrow keys as keypad keys, which would otherwise defeat the exact
        // comparison with Alt below.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_F4 && modifiers == Qt::NoModifier)
            || (key->key() == Qt::Key_Down && modifiers == Qt::AltModifier)) {
            emit dropDownAsked();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
