#pragma once

#include <QObject>

// The application's idle event: idle() is emitted whenever the GUI thread's
// event loop has handled what was waiting and is about to wait for more.
class IdleEvents : public QObject
{
    Q_OBJECT
public:
    explicit IdleEvents(QObject *parent = nullptr);

signals:
    void idle();
};
