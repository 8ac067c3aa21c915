#pragma once

#include <QObject>

class QWidget;

// Reports F4 or Alt+Down on a combo box (or its line edit), the keys that drop a
// list down, and keeps them from dropping down the list the box holds now: the
// handler fills the list first, as a double-click does.
class DropDownKeyFilter : public QObject
{
    Q_OBJECT
public:
    explicit DropDownKeyFilter(QWidget *watched);

signals:
    void dropDownAsked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
