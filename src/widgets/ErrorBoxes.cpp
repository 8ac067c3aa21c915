/*
 * Turns failures and refusals into modal message boxes, each call returning once its box is
 * closed. runGuarded() is the outermost catch: it runs a handler and sends what it throws to
 * showUnhandled(), taking the text from messageOf() or the DatabaseError itself.
 */
#include "widgets/ErrorBoxes.h"

#include "data/DatabaseError.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace ErrorBoxes {

QString messageOf(const std::exception &error)
{
    if (const auto *databaseError = dynamic_cast<const DatabaseError *>(&error))
        return databaseError->message();
    return QString::fromUtf8(error.what());
}

void showError(QWidget *parent, const QString &firstLine, const QString &message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
                    firstLine + QStringLiteral("\r\n") + message, QMessageBox::Ok, parent);
    box.exec();
}

void showUnhandled(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), message,
                    QMessageBox::Ok, parent);
    box.exec();
}

void inform(QWidget *parent, const QString &text)
{
    // parent must not be null here: the title comes from its window.
    QMessageBox box(QMessageBox::Information, parent->window()->windowTitle(), text,
                    QMessageBox::Ok, parent);
    box.exec();
}

void runGuarded(QWidget *parent, const std::function<void()> &handler)
{
    // The DatabaseError clause has to stand before the std::exception one, or a cancelled run
    // would end in a box too.
    try {
        handler();
    } catch (const DatabaseError &error) {
        // The person stopped it: the window says so where it shows its status.
        if (!error.cancelled())
            showUnhandled(parent, error.message());
    } catch (const std::exception &error) {
        showUnhandled(parent, messageOf(error));
    } catch (...) {
        showUnhandled(parent, QStringLiteral("An unknown error occurred."));
    }
}

} // namespace ErrorBoxes
