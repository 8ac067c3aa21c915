#pragma once

#include "data/Connection.h"

#include <QWidget>

class CloseUpComboBox;
class LookupCombo;
class Query;
class QueryModel;
class QLabel;
class QPushButton;
class QTableView;

// The main window: asks for a connection when first shown, then offers the
// accounts of the chosen module; "GO" lists the account's unbalanced transactions.
class TformMain : public QWidget
{
    Q_OBJECT
public:
    explicit TformMain(QWidget *parent = nullptr);
    ~TformMain() override;

    Connection con;
    Query *qLookup;         // the account list: dclink, account, name
    Query *q;               // the discrepancy query
    QueryModel *ds;         // q as the grid shows it

    // Controls.
    QLabel *Label1;
    QLabel *Label2;
    CloseUpComboBox *cbModule;
    LookupCombo *wwDBLookupCombo1;
    QPushButton *BitBtn1;
    QTableView *wwDBGrid1;

public slots:
    void FormShow();
    void cbModuleCloseUp();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QueryModel *m_accounts;     // qLookup as the lookup box offers it
    bool m_shown = false;

    void createControls();
    void connectHandlers();
    void showCurrentAccount();
};
