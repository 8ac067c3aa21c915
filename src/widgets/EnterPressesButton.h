#pragma once

#include <QObject>

class QWidget;

// Enter (or Return) on a push button that has the focus presses it, as Space
// does; a button in a window that is no dialog takes Enter only as auto-default.
class EnterPressesButton : public QObject
{
    Q_OBJECT
public:
    // For every push button of window; lives as long as window does.
    static void attach(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit EnterPressesButton(QWidget *window);

    QWidget *m_window;
};
