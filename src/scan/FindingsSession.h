#pragma once

#include "scan/FindingsReport.h"
#include "sessions/Session.h"
#include "workbook/Workbook.h"

#include <QList>
#include <QString>

#include <memory>

// The findings report of a scan's accounts, off the window's thread (FindingsRun,
// then the workbook made from what it read), reporting its progress through the
// window's event loop. A run that is stopped or fails leaves no workbook; the
// window writes the one of a finished run.
class FindingsSession : public Session
{
    Q_OBJECT
public:
    // connectionString is the main window's; server is how the person named it.
    FindingsSession(QString connectionString, QString server, QObject *parent = nullptr);

    // Reads these accounts; does nothing while a run is under way.
    void start(const QList<FindingsReport::ListedAccount> &accounts);

    [[nodiscard]] int done() const { return m_done; }
    [[nodiscard]] int total() const { return int(m_accounts.size()); }
    // The workbook of the last run, once it has finished; empty otherwise.
    [[nodiscard]] const Workbook::File &workbook() const { return m_workbook; }
    // The accounts of the last run that could not be read.
    [[nodiscard]] int failedAccounts() const { return m_failed; }

    // "Reading the findings: 12 of 40 accounts…", and what a run came to.
    [[nodiscard]] QString statusText() const;

signals:
    void progressed(int done);

protected:
    [[nodiscard]] End runEnded(const std::exception_ptr &error) override;

private:
    struct Result
    {
        Workbook::File workbook;
        int failed = 0;
    };

    QString m_connectionString;
    QString m_server;
    QList<FindingsReport::ListedAccount> m_accounts;
    int m_done = 0;
    int m_failed = 0;
    Workbook::File m_workbook;
    std::shared_ptr<Result> m_result;   // of the run under way
};
