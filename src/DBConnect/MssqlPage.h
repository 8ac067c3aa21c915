#pragma once

#include "DBConnect/ConnectionParams.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// The controls of the "MSSQL" page, from the top; the dialog names them too.
struct MssqlControls
{
    QLabel *lbl1 = nullptr;
    QComboBox *cbbServername = nullptr;
    QCheckBox *cbdefaultport = nullptr;
    QSpinBox *seCustomPort = nullptr;
    QCheckBox *cbAuthentication = nullptr;
    QLabel *lblUSername = nullptr;
    QLineEdit *edtUSername = nullptr;
    QLabel *lblPassword = nullptr;
    QLineEdit *edtPassword = nullptr;
    QLabel *lblDBName = nullptr;
    QComboBox *cbbDbNames = nullptr;
};

// The "MSSQL" page of the connection dialog: one column of top-aligned controls,
// 215 wide, where a hidden control takes no room and a shown one sits directly
// below the one before it.
class MssqlPage : public QWidget, public MssqlControls
{
    Q_OBJECT
public:
    explicit MssqlPage(QWidget *parent = nullptr);

    // Tab runs from the database box at the bottom up to the server box at the top;
    // once the page is in its window.
    void arrangeTabOrder();

    // What the page holds, and the page holding inputs.
    [[nodiscard]] MssqlPageInputs inputs() const;
    void setInputs(const MssqlPageInputs &inputs);

    // The port box follows "Custom Port"; the user name and password, with their
    // labels, follow "Windows Authentication" (shown while it is clear).
    void followTicks();
};
