#pragma once

#include "frmMain/ResultStatus.h"

#include <QMap>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class AllocationsWindow;
class QWidget;

// The open allocations windows, one per account: showing an account's raises
// its window when one is open, else opens one.
class AllocationsWindows : public QObject
{
    Q_OBJECT
public:
    // connectionString is asked for each time a window opens.
    AllocationsWindows(QWidget *parent, std::function<QString()> connectionString);

    // Shows account's window with the transaction a grid row stands for
    // selected (see AllocationsTables::indexFor); on database when one is named,
    // else on the connection's own.
    AllocationsWindow *show(const Account &account, std::optional<qint64> iFromRecID,
                            const QString &database = {});

private:
    QWidget *m_parent;
    std::function<QString()> m_connectionString;
    QMap<QString, QPointer<AllocationsWindow>> m_open;   // by database, module and key
};
