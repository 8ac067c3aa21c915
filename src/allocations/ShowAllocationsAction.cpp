/*
 * Puts a menu action and a separator in front of the actions a grid already has, both owned by the
 * grid.
 */
#include "allocations/ShowAllocationsAction.h"

#include "widgets/WindowSetup.h"

#include <QAction>
#include <QTableView>

namespace ShowAllocationsAction {

QAction *addTo(QTableView *grid)
{
    auto *action = WindowSetup::named(new QAction(QStringLiteral("Show &allocations…"), grid),
                                      "actShowAllocations");
    auto *separator = new QAction(grid);
    separator->setSeparator(true);
    const QList<QAction *> own = grid->actions();
    // With no actions yet, value(0) is null and insertActions() appends instead.
    grid->insertActions(own.value(0), {action, separator});
    return action;
}

} // namespace ShowAllocationsAction
