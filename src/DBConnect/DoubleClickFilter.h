#pragma once

#include <QObject>

class QWidget;

// Reports a double-click anywhere on a widget, including its child widgets (the
// line edit of an editable combo box, the viewport of a text edit). The click
// itself goes on to the widget as usual. The report comes once the button is up
// again: a list dropped down any earlier would be closed by that release.
class DoubleClickFilter : public QObject
{
    Q_OBJECT
public:
    explicit DoubleClickFilter(QWidget *watched);

signals:
    void doubleClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_doubleClicked = false;
};
