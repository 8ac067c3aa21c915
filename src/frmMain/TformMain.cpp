#include "TformMain.h"

TformMain::TformMain(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Corrupt Allocation finder"));
    resize(784, 561);
}
