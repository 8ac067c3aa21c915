/*
 * Relays the event dispatcher's signal, so the application object must exist before construction.
 */
#include "DBConnect/IdleEvents.h"

#include <QAbstractEventDispatcher>

IdleEvents::IdleEvents(QObject *parent)
    : QObject(parent)
{
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
            this, &IdleEvents::idle);
}
