#pragma once

#include <QStringList>

class Query;

// The account list of the main window: the customers ("AR", item 0) or, for any
// other item index, the suppliers.
namespace AccountList {

[[nodiscard]] QStringList sqlLines(int moduleIndex);

// Clears q's SQL lines and adds those of the module's account list.
void load(Query &q, int moduleIndex);

} // namespace AccountList
