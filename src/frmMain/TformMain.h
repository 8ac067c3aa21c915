#pragma once

#include <QWidget>

// placeholder: the main window
class TformMain : public QWidget
{
    Q_OBJECT
public:
    explicit TformMain(QWidget *parent = nullptr);
};
