#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace TestSupport {

// What a message box showed before the watcher closed it.
struct SeenBox
{
    bool seen = false;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Hands modal windows to test code while they run their own event loop. Each
// request polls (every few milliseconds, from whichever event loop is running,
// nested ones included) for the active modal widget and takes the first one of
// the asked type, once. Do checks after the window is closed, not inside the
// handler, so that a failed check cannot leave a modal loop running.
class ModalWatcher : public QObject
{
    Q_OBJECT
public:
    template<class T>
    void onNext(std::function<void(T *)> handler)
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [timer, handler] {
            auto *widget = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!widget || !widget->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            handler(widget);
        });
        timer->start(5);
    }

    // Reads the next message box and closes it with its OK (or first) button.
    std::shared_ptr<SeenBox> closeNextMessageBox();
};

} // namespace TestSupport
