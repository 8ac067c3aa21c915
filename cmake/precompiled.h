// The library headers nearly every file of a target reads, parsed once per target
// instead of once per file (the widgets' only where the target links Qt Widgets).
// Kept short: a long list costs every file the time to load it.
#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#ifdef QT_WIDGETS_LIB
#include <QTableView>
#include <QWidget>
#endif

#include <functional>
#include <memory>
#include <vector>
