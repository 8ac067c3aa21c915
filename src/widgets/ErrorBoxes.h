#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

// How failures reach the user.
namespace ErrorBoxes {

// The text a person reads for an exception.
[[nodiscard]] QString messageOf(const std::exception &error);

// The box of the places that expect failure: firstLine, CR LF, the message;
// error icon, one OK button. Returns when the user has closed it.
void showError(QWidget *parent, const QString &firstLine, const QString &message);

// The box of the application's default exception handler: the message, error
// icon, one OK button. For a failure that ended work off the window's thread.
void showUnhandled(QWidget *parent, const QString &message);

// Why a request was not carried out, where nothing failed: information icon, the
// parent window's title, one OK button.
void inform(QWidget *parent, const QString &text);

// Stands for the application's default exception handler: runs handler and
// shows the message of anything it throws in a box, so that no exception
// crosses the event loop and the program keeps running. A cancelled run is no
// failure and shows no box.
void runGuarded(QWidget *parent, const std::function<void()> &handler);

} // namespace ErrorBoxes
