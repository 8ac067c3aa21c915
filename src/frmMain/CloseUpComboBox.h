#pragma once

#include <QComboBox>

// A combo box that reports when its drop-down list closes up, after a picked item
// has become the current one. Typing into the box never reports.
class CloseUpComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CloseUpComboBox(QWidget *parent = nullptr);

    void hidePopup() override;

signals:
    void closeUp();
};
