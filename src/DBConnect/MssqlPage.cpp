/*
 * Builds the page's controls as a single column and moves their contents to and from a plain
 * inputs structure. Visibility is handled apart from the values: setting inputs changes ticks and
 * texts, and followTicks then brings the dependent controls into line with the ticks. The
 * constructor leaves all controls unhidden until that is called.
 */
#include "DBConnect/MssqlPage.h"

#include "data/ServerAddress.h"
#include "widgets/WindowSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

using WindowSetup::named;

namespace {

QComboBox *editableCombo(QWidget *parent, const char *name)
{
    auto *box = named(new QComboBox(parent), name);
    box->setEditable(true);
    // Pressing Enter in the box must not add the typed text to its list.
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

} // namespace

MssqlPage::MssqlPage(QWidget *parent)
    : QWidget(parent)
{
    lbl1 = named(new QLabel(QStringLiteral("Server"), this), "lbl1");
    cbbServername = editableCombo(this, "cbbServername");
    cbdefaultport = named(new QCheckBox(QStringLiteral("Custom Port"), this), "cbdefaultport");
    seCustomPort = named(new QSpinBox(this), "seCustomPort");
    seCustomPort->setRange(1, 65535);
    seCustomPort->setValue(defaultSqlServerPort);
    cbAuthentication = named(new QCheckBox(QStringLiteral("Windows Authentication"), this),
                             "cbAuthentication");
    lblUSername = named(new QLabel(QStringLiteral("Username"), this), "lblUSername");
    edtUSername = named(new QLineEdit(this), "edtUSername");
    lblPassword = named(new QLabel(QStringLiteral("Password"), this), "lblPassword");
    edtPassword = named(new QLineEdit(this), "edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    lblDBName = named(new QLabel(QStringLiteral("Database"), this), "lblDBName");
    cbbDbNames = editableCombo(this, "cbbDbNames");
    cbbDbNames->setEditText(QStringLiteral("master"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QList<QPair<QWidget *, int>> rows = {
        {lbl1, 13}, {cbbServername, 21}, {cbdefaultport, 17}, {seCustomPort, 21},
        {cbAuthentication, 17}, {lblUSername, 13}, {edtUSername, 21}, {lblPassword, 13},
        {edtPassword, 21}, {lblDBName, 13}, {cbbDbNames, 21}};
    // The order of the list is the order on the page. Heights are fixed so that hiding a row moves
    // the later ones up without resizing them.
    for (const auto &[widget, height] : rows) {
        widget->setFixedSize(215, height);
        column->addWidget(widget, 0, Qt::AlignLeft);
    }
    // The stretch takes the spare height, keeping the rows together at the top.
    column->addStretch();
}

void MssqlPage::arrangeTabOrder()
{
    WindowSetup::setTabOrder({cbbDbNames, edtPassword, edtUSername, cbAuthentication,
                              seCustomPort, cbdefaultport, cbbServername});
}

// The combo boxes give their edit text, which need not match a list entry. The certificate setting
// has no control here and keeps its default of false.
MssqlPageInputs MssqlPage::inputs() const
{
    MssqlPageInputs inputs;
    inputs.server = cbbServername->currentText();
    inputs.customPort = cbdefaultport->isChecked();
    inputs.portText = seCustomPort->text();
    inputs.windowsAuthentication = cbAuthentication->isChecked();
    inputs.user = edtUSername->text();
    inputs.password = edtPassword->text();
    inputs.database = cbbDbNames->currentText();
    return inputs;
}

void MssqlPage::setInputs(const MssqlPageInputs &inputs)
{
    cbbServername->setEditText(inputs.server);
    cbdefaultport->setChecked(inputs.customPort);
    // Text that is not a number converts to 0, and the spin box limits values to its range: 0
    // becomes 1 and 70000 becomes 65535.
    seCustomPort->setValue(inputs.portText.toInt());
    cbAuthentication->setChecked(inputs.windowsAuthentication);
    edtUSername->setText(inputs.user);
    edtPassword->setText(inputs.password);
    cbbDbNames->setEditText(inputs.database);
}

void MssqlPage::followTicks()
{
    const bool showPort = cbdefaultport->isChecked();
    // Equality here means the state is wrong: hidden while it should show, or shown while it
    // should not. isHidden reports the control's own flag, whereas isVisible would also be false
    // whenever the page itself is not on screen.
    if (seCustomPort->isHidden() == showPort)
        seCustomPort->setVisible(showPort);
    const bool showCredentials = !cbAuthentication->isChecked();
    // The user name box stands for all four credential widgets, so they must only be shown or
    // hidden together.
    if (edtUSername->isHidden() == showCredentials) {
        const QList<QWidget *> credentials = {lblUSername, edtUSername, lblPassword,
                                              edtPassword};
        for (QWidget *widget : credentials)
            widget->setVisible(showCredentials);
    }
}
