#include "widgets/EnterPressesButton.h"

#include <QKeyEvent>
#include <QPushButton>

void EnterPressesButton::attach(QWidget *window)
{
    new EnterPressesButton(window);
}

// A button that does not take Enter passes it on to its parents: the window sees
// it there, with the button still the focus.
EnterPressesButton::EnterPressesButton(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
}

bool EnterPressesButton::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                           && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        auto *button = qobject_cast<QPushButton *>(m_window->focusWidget());
        if (enter && button && button->isEnabled() && button->isVisible()) {
            button->click();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
