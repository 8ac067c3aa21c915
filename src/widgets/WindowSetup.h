#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

class QLabel;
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

// A label at its fixed place, at least as wide as its caption: the widths given
// fit Tahoma, and a fallback font may be wider.
void place(QLabel *label, const QRect &geometry);

// Tab moves through widgets in this order.
void setTabOrder(const QList<QWidget *> &widgets);

// Sizes a new window to preferred, or smaller where the screen it opens on (its
// parent's) has less room, and places it within that screen's available area.
void fitToScreen(QWidget *window, const QSize &preferred);

// Shows an open window again, in front and active.
void bringToFront(QWidget *window);

} // namespace WindowSetup
