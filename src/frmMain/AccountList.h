#pragma once

#include <QStringList>

// The account list of the main window: the customers ("AR", item 0) or, for any
// other item index, the suppliers.
namespace AccountList {

[[nodiscard]] QStringList sqlLines(int moduleIndex);

} // namespace AccountList
