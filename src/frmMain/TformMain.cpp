#include "frmMain/TformMain.h"

#include "data/Query.h"
#include "data/QueryModel.h"
#include "FDUtils/PromptConnection.h"
#include "frmMain/AccountList.h"
#include "frmMain/CloseUpComboBox.h"
#include "frmMain/DiscrepancyQuery.h"
#include "frmMain/LookupCombo.h"
#include "widgets/ErrorBoxes.h"
#include "widgets/WaitCursor.h"
#include "widgets/WindowSetup.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>

using WindowSetup::named;

namespace {

// A label at its place, at least as wide as its caption: the widths given fit
// Tahoma, and a fallback font may be wider.
void place(QLabel *label, const QRect &geometry)
{
    label->setGeometry(geometry);
    label->resize(qMax(geometry.width(), label->sizeHint().width()), geometry.height());
}

} // namespace

TformMain::TformMain(QWidget *parent)
    : QWidget(parent)
    , qLookup(named(new Query(con, this), "qLookup"))
    , q(named(new Query(con, this), "q"))
    , ds(named(new QueryModel(this), "ds"))
    , m_accounts(new QueryModel(this))
{
    setObjectName(QStringLiteral("formMain"));
    setWindowTitle(QStringLiteral("Corrupt Allocation finder"));
    WindowSetup::useWindowFont(this);
    resize(784, 561);

    DiscrepancyQuery::loadTemplate(*q);
    ds->setQuery(q);
    m_accounts->setQuery(qLookup);
    m_accounts->setVisibleColumns({QStringLiteral("account"), QStringLiteral("name")});

    createControls();
    connectHandlers();
}

// The queries hold a reference to con, a member that is gone before QObject
// deletes the children: they go first. The rest goes with the window.
TformMain::~TformMain()
{
    delete q;
    delete qLookup;
}

void TformMain::createControls()
{
    Label1 = named(new QLabel(QStringLiteral("Module"), this), "Label1");
    place(Label1, {8, 8, 34, 13});
    Label2 = named(new QLabel(QStringLiteral("Account"), this), "Label2");
    place(Label2, {159, 5, 39, 13});

    cbModule = named(new CloseUpComboBox(this), "cbModule");
    cbModule->setGeometry(8, 24, 145, 21);
    cbModule->setEditable(true);
    cbModule->setInsertPolicy(QComboBox::NoInsert);
    cbModule->addItems({QStringLiteral("AR"), QStringLiteral("AP")});
    cbModule->setCurrentIndex(0);

    wwDBLookupCombo1 = named(new LookupCombo(this), "wwDBLookupCombo1");
    wwDBLookupCombo1->setGeometry(159, 24, 273, 21);
    wwDBLookupCombo1->setLookupModel(m_accounts, {20, 150});

    BitBtn1 = named(new QPushButton(style()->standardIcon(QStyle::SP_MediaPlay),
                                    QStringLiteral("GO"), this), "BitBtn1");
    BitBtn1->setGeometry(448, 8, 97, 37);

    wwDBGrid1 = named(new QTableView(this), "wwDBGrid1");
    wwDBGrid1->setGeometry(8, 51, 768, 502);
    wwDBGrid1->setModel(ds);
    wwDBGrid1->verticalHeader()->hide();
    wwDBGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    wwDBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    wwDBGrid1->horizontalHeader()->setSectionsClickable(false);
    wwDBGrid1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    QWidget::setTabOrder(cbModule, wwDBLookupCombo1);
    QWidget::setTabOrder(wwDBLookupCombo1, BitBtn1);
    QWidget::setTabOrder(BitBtn1, wwDBGrid1);
}

void TformMain::connectHandlers()
{
    connect(cbModule, &CloseUpComboBox::closeUp, this, &TformMain::cbModuleCloseUp);
    connect(BitBtn1, &QPushButton::clicked, this, &TformMain::BitBtn1Click);
    connect(q, &Query::changed, wwDBGrid1, &QTableView::resizeColumnsToContents);
    // The picked account is the current record of the account list, and the box
    // always shows the current record: the account "GO" uses.
    connect(wwDBLookupCombo1, &QComboBox::activated, qLookup, &Query::setCurrentRow);
    connect(qLookup, &Query::changed, this, &TformMain::showCurrentAccount);
    connect(qLookup, &Query::currentRowChanged, this, &TformMain::showCurrentAccount);
}

void TformMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous() && !m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TformMain::FormShow()
{
    ErrorBoxes::runGuarded(this, [this] {
        const TPDTResult result = PromptConnection(QStringLiteral("Allocation Checker"), {},
                                                   false, {}, true);
        if (!result.Valid) {
            // Ends the program quietly once its message loop runs.
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                      Qt::QueuedConnection);
            return;
        }
        con.setConnectionString(result.ConnStr);
        cbModuleCloseUp();
    });
}

void TformMain::cbModuleCloseUp()
{
    ErrorBoxes::runGuarded(this, [this] {
        const WaitCursor wait;
        qLookup->close();
        AccountList::load(*qLookup, cbModule->currentIndex());
        qLookup->open();
    });
}

void TformMain::BitBtn1Click()
{
    ErrorBoxes::runGuarded(this, [this] {
        const WaitCursor wait;
        DiscrepancyQuery::run(*q, *qLookup, cbModule->currentText());
    });
}

void TformMain::showCurrentAccount()
{
    wwDBLookupCombo1->setCurrentIndex(qLookup->currentRow());
}
