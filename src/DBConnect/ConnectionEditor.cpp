/*
 * Shows a connection's key=value lines as a two-column table and turns the edited rows back into
 * lines. The static entry point runs the dialog modally: the constructor splits the lines into
 * rows, the user edits them, and the rows are read back only after the dialog is accepted. The
 * table is the sole store of the edits, so cancelling leaves the connection's parameters as they
 * were.
 */
#include "DBConnect/ConnectionEditor.h"

#include "data/Connection.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

ConnectionEditor::ConnectionEditor(const QStringList &params, QWidget *parent)
    : QDialog(parent)
    , m_table(new QTableWidget(0, 2, this))
{
    m_table->setObjectName(QStringLiteral("tblParams"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Value")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    for (const QString &line : params) {
        // Only the first equals sign separates, so "Password=a=b" becomes key "Password" and value
        // "a=b". A line without one becomes a key with an empty value, and is read back with an
        // equals sign added.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        addRow(equals < 0 ? line : line.left(equals),
               equals < 0 ? QString() : line.mid(equals + 1));
    }

    auto *btnAdd = new QPushButton(QStringLiteral("Add"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    connect(btnAdd, &QPushButton::clicked, this, [this] { addRow({}, {}); });
    auto *btnRemove = new QPushButton(QStringLiteral("Remove"), this);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    // With no current row the index is -1, which the table ignores.
    connect(btnRemove, &QPushButton::clicked, this,
            [this] { m_table->removeRow(m_table->currentRow()); });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *rowButtons = new QHBoxLayout;
    rowButtons->addWidget(btnAdd);
    rowButtons->addWidget(btnRemove);
    rowButtons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(rowButtons);
    layout->addWidget(buttons);
    resize(360, 300);
}

QStringList ConnectionEditor::params() const
{
    QStringList lines;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        // Both cells can be dereferenced because rows come only from addRow, which fills the two
        // columns. The key is trimmed but the value is kept exactly, since blanks may belong to
        // it; duplicate keys stay as separate lines in row order.
        const QString key = m_table->item(row, 0)->text().trimmed();
        if (!key.isEmpty())
            lines << key + QLatin1Char('=') + m_table->item(row, 1)->text();
    }
    return lines;
}

bool ConnectionEditor::edit(Connection &connection, const QString &caption, QWidget *parent)
{
    ConnectionEditor editor(connection.params(), parent);
    editor.setWindowTitle(caption);
    if (editor.exec() != QDialog::Accepted)
        return false;
    connection.setParams(editor.params());
    return true;
}

void ConnectionEditor::addRow(const QString &key, const QString &value)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    // The table takes ownership of the items.
    m_table->setItem(row, 0, new QTableWidgetItem(key));
    m_table->setItem(row, 1, new QTableWidgetItem(value));
}
