#pragma once

#include "DBConnect/MssqlPage.h"
#include "widgets/WaitCursor.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <optional>

class DBConnectSession;
class DiscoverySession;
class IdleEvents;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;

// The "SQL Connection" dialog. Accepts a connection only after connecting with
// it once; the connection string then goes to PARAMS and SelectedConnectionString.
// Frees itself however it is closed. Its sessions talk to the network (the proof,
// the database list, discovery) while it keeps answering; it draws what they find.
class TformDBConnect : public QDialog, public MssqlControls
{
    Q_OBJECT
public:
    explicit TformDBConnect(QWidget *parent = nullptr);
    ~TformDBConnect() override;

    // Set by the caller before the dialog is shown.
    bool IncludeSystem = false;     // offer system databases; "master" at first
    QString specifydb;              // a fixed database: shown and disabled
    QString ApplicationName;        // empty: the default application name
    QString currentconnection;      // a connection string to pre-fill from

    QString PARAMS;                 // the string of the last successful "OK"
    DBConnectSession *session;      // con, the dialog's own connection, and what uses it
    DiscoverySession *discovery;    // where a double-click on the server box looks

    // Controls.
    QWidget *pnlButtons;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QTabWidget *pgc1;
    MssqlPage *tsMSSQL;         // holds the controls of MssqlControls
    QWidget *tsODBC;
    QPlainTextEdit *mmoConstring;
    IdleEvents *envts1;

public slots:
    void FormShow();
    void envts1Idle();
    void btnOKClick();
    void btnCancelClick();
    void FormClose();
    void mmoConstringDblClick();
    void cbbServernameDblClick();
    void cbb1DblClick();

    // Every way of closing (OK, Cancel, close box, Escape) ends here.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    // Esc while a tooltip of the dialog shows closes the tooltip, not the dialog.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void connectHandlers();
    void showBusy();
    void sessionStateChanged();
    void discoveryStateChanged();
    void showServerTip(const QString &text, int ms);

    std::optional<WaitCursor> m_wait;   // while a session runs
};

// The dialog PromptConnection shows at the moment (null when none).
extern QPointer<TformDBConnect> formDBConnect;
