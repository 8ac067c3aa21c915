#include "widgets/WindowSetup.h"

#include <QFont>
#include <QWidget>

namespace WindowSetup {

void useWindowFont(QWidget *window)
{
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    window->setFont(tahoma);
}

} // namespace WindowSetup
