#include "frmMain/AccountList.h"

namespace AccountList {

QStringList sqlLines(int moduleIndex)
{
    return {QStringLiteral("select dclink,account,name"),
            moduleIndex == 0 ? QStringLiteral("From Client") : QStringLiteral("From Vendor"),
            QStringLiteral("Order by Account")};
}

} // namespace AccountList
