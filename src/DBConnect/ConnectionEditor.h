#pragma once

#include <QDialog>
#include <QStringList>

class Connection;
class QTableWidget;

// The connection-definition editor: the connection's parameter list as a table
// of keys and values. "OK" gives the rows back to the connection.
class ConnectionEditor : public QDialog
{
    Q_OBJECT
public:
    explicit ConnectionEditor(const QStringList &params, QWidget *parent = nullptr);

    // The rows with a key, as key=value lines.
    [[nodiscard]] QStringList params() const;

    // Edits connection's parameters under caption; true when the user confirmed.
    static bool edit(Connection &connection, const QString &caption, QWidget *parent);

private:
    QTableWidget *m_table;
    void addRow(const QString &key, const QString &value);
};
