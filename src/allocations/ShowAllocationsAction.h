#pragma once

class QAction;
class QTableView;

namespace ShowAllocationsAction {

// "Show allocations…" at the top of grid's context menu, above the grid's own
// actions; the caller connects its triggered().
QAction *addTo(QTableView *grid);

} // namespace ShowAllocationsAction
