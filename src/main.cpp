#include "frmMain/TformMain.h"
#include "widgets/NoFilesKept.h"

#include <QApplication>
#include <QDirIterator>
#include <QIcon>

namespace {

// Every size of the program's icon, so that each place that shows it gets a sharp one.
QIcon programIcon()
{
    QIcon icon;
    QDirIterator files(QStringLiteral(":/icons"), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        icon.addFile(files.next());
    return icon;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    NoFilesKept::apply();
    QApplication::setApplicationName(QStringLiteral("Allocation Checker"));
    QApplication::setDesktopFileName(QStringLiteral(ALLOC_APP_ID));
    QApplication::setWindowIcon(programIcon());
    TformMain formMain;
    formMain.show();
    return app.exec();
}
