#include "frmMain/AccountList.h"

#include "data/Query.h"

namespace AccountList {

QStringList sqlLines(int moduleIndex)
{
    return {QStringLiteral("select dclink,account,name"),
            moduleIndex == 0 ? QStringLiteral("From Client") : QStringLiteral("From Vendor"),
            QStringLiteral("Order by Account")};
}

void load(Query &q, int moduleIndex)
{
    q.clearSql();
    for (const QString &line : sqlLines(moduleIndex))
        q.addLine(line);
}

QString moduleOf(int moduleIndex)
{
    return moduleIndex == 0 ? QStringLiteral("AR") : QStringLiteral("AP");
}

int moduleIndex(const QString &module)
{
    return module == moduleOf(0) ? 0 : 1;
}

int rowOfKey(const Query &list, const QString &key)
{
    const int column = list.columnIndex(QStringLiteral("dclink"));
    if (column < 0)
        return -1;
    const ColumnType type = list.columns().at(column).type;
    for (int row = 0; row < list.rowCount(); ++row) {
        if (Query::displayText(list.value(row, column), type) == key)
            return row;
    }
    return -1;
}

QString moduleMismatch(const QString &moduleText, const QString &listModule)
{
    if (moduleText == listModule)
        return {};
    const QString asModule = moduleText.trimmed().toUpper();
    if (asModule != listModule && (asModule == u"AR" || asModule == u"AP")) {
        return QStringLiteral("The account list holds %1 accounts. Choose %2 in the Module"
                              " list to load its accounts.").arg(listModule, asModule);
    }
    return QStringLiteral("The Module box says \"%1\", but the account list holds %2"
                          " accounts. Choose the module in the Module list.")
        .arg(moduleText, listModule);
}

} // namespace AccountList
