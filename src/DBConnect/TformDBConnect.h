#pragma once

#include "DBConnect/ConnectionParams.h"
#include "FDUtils/ServerDiscovery.h"
#include "sessions/BackgroundWait.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class Connection;
class IdleEvents;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;

// The "SQL Connection" dialog. Accepts a connection only after connecting with
// it once; the connection string then goes to PARAMS and SelectedConnectionString.
// Frees itself however it is closed.
class TformDBConnect : public QDialog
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

    QString PARAMS;                     // the string of the last successful "OK"
    std::unique_ptr<Connection> con;    // created when shown, if absent

    // Where a double-click on the server box looks for servers, and how long.
    QList<ServerDiscovery::Target> discoveryTargets = ServerDiscovery::defaultTargets();
    int discoveryWaitMs = ServerDiscovery::defaultWaitMs;

    // Controls.
    QWidget *pnlButtons;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QTabWidget *pgc1;
    QWidget *tsMSSQL;
    QWidget *tsODBC;
    QLabel *lbl1;
    QComboBox *cbbServername;
    QCheckBox *cbdefaultport;
    QSpinBox *seCustomPort;
    QCheckBox *cbAuthentication;
    QLabel *lblUSername;
    QLineEdit *edtUSername;
    QLabel *lblPassword;
    QLineEdit *edtPassword;
    QLabel *lblDBName;
    QComboBox *cbbDbNames;
    QCheckBox *cbTrustServerCertificate;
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

private:
    void createControls();
    void createMssqlPage();
    void arrangeTabOrder();
    void connectHandlers();
    void createConnection();
    [[nodiscard]] MssqlPageInputs pageInputs() const;
    void showPageInputs(const MssqlPageInputs &inputs);
    void prove();
    [[nodiscard]] std::shared_ptr<Connection> copyOfConnection() const;
    [[nodiscard]] bool attempt(const std::function<void()> &work);
    void listServers();

    BackgroundWait m_attempt;   // the connection attempt under way
    int m_closedWith = Rejected;
};

// The dialog PromptConnection shows at the moment (null when none).
extern QPointer<TformDBConnect> formDBConnect;
