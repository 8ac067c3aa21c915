/*
 * Lets the person pick databases and modules and hands them on as pairs. The list starts with one
 * ticked database; a click on the button starts ServerDatabases, whose Finished state feeds its
 * names into the list and whose Failed state is passed on as listFailed. The ticks live in the
 * widgets alone, and pairs reads them afresh at each call.
 */
#include "scan/PairChooser.h"

#include "scan/ScanPairs.h"
#include "scan/ServerDatabases.h"
#include "widgets/WindowSetup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using WindowSetup::named;

PairChooser::PairChooser(const QString &connectionString, const QString &database,
                         const QString &module, QWidget *parent)
    : QWidget(parent)
    , m_databases(new ServerDatabases(connectionString, this))
{
    lstDatabases = named(new QListWidget(this), "lstDatabases");
    lstDatabases->setMaximumHeight(fontMetrics().height() * 6);
    btnDatabases = named(new QPushButton(QStringLiteral("List &databases"), this),
                         "btnDatabases");
    btnDatabases->setToolTip(QStringLiteral("Adds the server's online user databases to the"
                                            " list, to tick those to check"));
    cbAR = named(new QCheckBox(QStringLiteral("&AR"), this), "cbAR");
    cbAP = named(new QCheckBox(QStringLiteral("A&P"), this), "cbAP");
    // AP is the fallback: it is ticked for a module other than AR, so exactly one box starts
    // ticked.
    cbAR->setChecked(module == u"AR");
    cbAP->setChecked(module != u"AR");
    addDatabase(database, true);

    auto *databasesCaption = new QLabel(QStringLiteral("Databases:"), this);
    databasesCaption->setBuddy(lstDatabases);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins({});
    layout->addWidget(databasesCaption, 0, 0, Qt::AlignTop);
    layout->addWidget(lstDatabases, 0, 1, 3, 1);
    layout->addWidget(btnDatabases, 0, 2);
    layout->addWidget(new QLabel(QStringLiteral("Modules:"), this), 0, 3);
    layout->addWidget(cbAR, 0, 4);
    layout->addWidget(cbAP, 0, 5);
    layout->setColumnStretch(1, 1);
    // Column 6 holds no widget; it shares the spare width with the list in column 1.
    layout->setColumnStretch(6, 1);

    connect(btnDatabases, &QPushButton::clicked, m_databases, &ServerDatabases::read);
    connect(m_databases, &Session::stateChanged, this, [this](Session::State state) {
        // Set at each state change, so the button is enabled again once no read is running,
        // however the last one ended.
        btnDatabases->setEnabled(!m_databases->running());
        if (state == Session::State::Finished)
            addDatabases(m_databases->databases());
        else if (state == Session::State::Failed)
            emit listFailed(m_databases->message());
    });
    QWidget::setTabOrder(lstDatabases, btnDatabases);
    QWidget::setTabOrder(btnDatabases, cbAR);
    QWidget::setTabOrder(cbAR, cbAP);
}

QList<ScanPair> PairChooser::pairs() const
{
    QStringList databases;
    for (int row = 0; row < lstDatabases->count(); ++row) {
        if (lstDatabases->item(row)->checkState() == Qt::Checked)
            databases.append(lstDatabases->item(row)->text());
    }
    // AR goes before AP whichever was ticked first; with neither ticked, the list passed on is
    // empty.
    QStringList modules;
    if (cbAR->isChecked())
        modules.append(QStringLiteral("AR"));
    if (cbAP->isChecked())
        modules.append(QStringLiteral("AP"));
    return ScanPairs::chosen(databases, modules);
}

void PairChooser::addDatabases(const QStringList &databases)
{
    for (const QString &database : databases) {
        // MatchFixedString ignores case, so SALES is not added beside Sales, and an entry already
        // there keeps its tick.
        if (lstDatabases->findItems(database, Qt::MatchFixedString).isEmpty())
            addDatabase(database, false);
    }
}

void PairChooser::addDatabase(const QString &database, bool ticked)
{
    // Naming the list as parent appends the item and makes the list its owner.
    auto *item = new QListWidgetItem(database, lstDatabases);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}
