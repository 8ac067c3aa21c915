#pragma once

#include "scan/FindingsReport.h"

#include <QList>
#include <QObject>
#include <QString>

class FindingsSession;
class QWidget;

// "Export findings…" of the scan window: asks where the workbook goes, reads the
// findings in a session of its own (FindingsSession), writes the workbook of a
// run that finished, whole or not at all, and says what happens (statusChanged).
class FindingsExport : public QObject
{
    Q_OBJECT
public:
    // connectionString is the main window's, server how the person named it.
    FindingsExport(const QString &connectionString, const QString &server, QWidget *window);

    [[nodiscard]] FindingsSession *session() const { return m_session; }

    // Asks for the file, proposing name, then reads the accounts; nothing when
    // the person cancels or a report runs.
    void start(const QString &name, const QList<FindingsReport::ListedAccount> &accounts);

signals:
    void statusChanged(const QString &text);

private:
    void write();

    QWidget *m_window;
    FindingsSession *m_session;
    QString m_path;   // where the report under way goes
};
