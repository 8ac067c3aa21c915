#include "widgets/GridKeys.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>

void GridKeys::attach(QTableView *view)
{
    new GridKeys(view);
}

GridKeys::GridKeys(QTableView *view)
    : QObject(view)
    , m_view(view)
{
    view->setTabKeyNavigation(false);
    view->installEventFilter(this);
}

bool GridKeys::eventFilter(QObject *watched, QEvent *event)
{
    bool menuKey = false;
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        menuKey = key->key() == Qt::Key_Menu
                  || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
    } else if (event->type() == QEvent::ContextMenu) {
        menuKey = static_cast<QContextMenuEvent *>(event)->reason()
                  == QContextMenuEvent::Keyboard;
    }
    if (!menuKey || m_view->contextMenuPolicy() != Qt::ActionsContextMenu)
        return QObject::eventFilter(watched, event);
    showMenu();
    return true;
}

// At the current cell's lower left corner when it is in sight, else at the
// grid's top left corner. Once: a Menu key whose press opened it may also come
// as a context menu request.
void GridKeys::showMenu()
{
    if (QApplication::activePopupWidget())
        return;
    QWidget *viewport = m_view->viewport();
    const QRect cell = m_view->visualRect(m_view->currentIndex()) & viewport->rect();
    const QPoint at = cell.isEmpty() ? QPoint(0, 0) : cell.bottomLeft();
    auto *menu = new QMenu(m_view);
    menu->setObjectName(QStringLiteral("gridMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addActions(m_view->actions());
    menu->popup(viewport->mapToGlobal(at));
}
