#include "frmMain/TformMain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TformMain formMain;
    formMain.show();
    return app.exec();
}
