#pragma once

#include "scan/ScanAccount.h"
#include "scan/ScanBlock.h"
#include "scan/ScanReport.h"
#include "scan/ScanWorker.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

class Cancellation;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QThread;
class ScanModel;
class ScanSortModel;

// Checks every account of a module at once: the discrepancy query for each
// account of the list, in blocks, on a connection of its own that a worker
// thread owns, so the window answers at all times. Shows the progress, the
// figures and the unbalanced transactions of every account found; Stop keeps
// what was checked, Resume goes on from the first account not checked.
class ScanWindow : public QWidget
{
    Q_OBJECT
public:
    // server and database name the window; connectionString is the main window's.
    ScanWindow(const QString &connectionString, const QString &module,
               const QList<ScanAccount> &accounts, QWidget *parent = nullptr);
    ~ScanWindow() override;   // stops a run and waits for the worker

    [[nodiscard]] const QString &module() const { return m_module; }
    [[nodiscard]] bool running() const { return m_cancellation != nullptr; }

    QPushButton *btnStart;
    QPushButton *btnStop;
    QPushButton *btnResume;
    QProgressBar *pbAccounts;
    QLabel *lblChecked;
    QLabel *lblUnbalanced;
    QLabel *lblTransactions;
    QLabel *lblTotal;
    QLabel *lblElapsed;
    QLabel *lblLeft;
    QLabel *lblStatus;
    QTableView *grdResults;

signals:
    // A row was double-clicked or Enter pressed on it: show that account in "GO".
    void accountChosen(const QString &module, const QString &key);

public slots:
    void btnStartClick();
    void btnStopClick();
    void btnResumeClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void begin(int first);
    void takeBlock(const ScanBlock &block);
    void runEnded(ScanWorker::End end, int first, int count, const QString &reason);
    void startWorker();
    void giveUpWorker();
    void confirmWaitOver();
    void chooseRow(const QModelIndex &index);
    void showFigures();
    void showButtons();
    [[nodiscard]] qint64 elapsedMs() const;
    [[nodiscard]] ScanFacts facts() const;

    QString m_connectionString;
    QString m_module;
    QString m_database;
    QString m_server;
    ScanModel *m_model;
    ScanSortModel *m_sorted;
    // The worker and its thread: made for the first run, and again after a server
    // that did not confirm a stop made the window give them up.
    QThread *m_thread = nullptr;
    ScanWorker *m_worker = nullptr;               // lives on m_thread
    std::shared_ptr<Cancellation> m_cancellation; // of the run under way
    QTimer m_confirmWait;                         // from Stop until the server confirms
    bool m_givenUp = false;                       // the last run's worker was given up
    QTimer m_tick;
    QElapsedTimer m_runTimer;
    QDateTime m_started;   // by Start, for the report
    qint64 m_earlierRunsMs = 0;
    int m_runFirst = 0;
    bool m_closing = false;
};
