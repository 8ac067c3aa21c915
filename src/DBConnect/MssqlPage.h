#pragma once

#include "DBConnect/ConnectionParams.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// The "MSSQL" page of the connection dialog: one column of top-aligned controls,
// 215 wide, where a hidden control takes no room and a shown one sits directly
// below the one before it.
class MssqlPage : public QWidget
{
    Q_OBJECT
public:
    explicit MssqlPage(QWidget *parent = nullptr);

    // Tab runs from the database box at the bottom up to the server box at the top;
    // once the page is in its window.
    void arrangeTabOrder();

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

    // What the page holds, and the page holding inputs.
    [[nodiscard]] MssqlPageInputs inputs() const;
    void setInputs(const MssqlPageInputs &inputs);

    // The port box follows "Custom Port"; the user name and password, with their
    // labels, follow "Windows Authentication" (shown while it is clear).
    void followTicks();
};
