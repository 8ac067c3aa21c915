#include "frmMain/CloseUpComboBox.h"

#include <QAbstractItemView>

CloseUpComboBox::CloseUpComboBox(QWidget *parent)
    : QComboBox(parent)
{
}

void CloseUpComboBox::hidePopup()
{
    const bool wasOpen = view()->isVisible();
    QComboBox::hidePopup();
    // The list closes before the picked item is taken over: report once that is done.
    if (wasOpen)
        QMetaObject::invokeMethod(this, &CloseUpComboBox::closeUp, Qt::QueuedConnection);
}
