/*
 * Records what the next message box shows and closes it. The call returns at once, and the shared
 * record is filled later by the handler, so its seen flag stays false if no box appears.
 */
#include "support/ModalWatcher.h"

#include <QAbstractButton>

namespace TestSupport {

std::shared_ptr<SeenBox> ModalWatcher::closeNextMessageBox()
{
    auto seen = std::make_shared<SeenBox>();
    onNext<QMessageBox>([seen](QMessageBox *box) {
        seen->seen = true;
        seen->text = box->text();
        seen->icon = box->icon();
        seen->buttons = box->standardButtons();
        QAbstractButton *close = box->button(QMessageBox::Ok);
        (close ? close : box->buttons().constFirst())->click();
    });
    return seen;
}

} // namespace TestSupport
