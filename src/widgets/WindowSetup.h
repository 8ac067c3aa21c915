#pragma once

#include <QObject>
#include <QString>

class QWidget;

// What every window of the program sets up the same way.
namespace WindowSetup {

// object, named so that tests and style sheets find it.
template<class T>
T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

// The windows' font: Tahoma at 11 pixels, or the nearest the system has.
void useWindowFont(QWidget *window);

} // namespace WindowSetup
