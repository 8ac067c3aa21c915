#pragma once

#include <QElapsedTimer>
#include <QTableView>

#include <functional>

// The drop-down table of the account box. Typing (into the closed box or the
// open list) goes to the row a finder names for the text typed so far; a pause
// longer than the system's keyboard input interval starts the text anew.
class LookupTable : public QTableView
{
    Q_OBJECT
public:
    using Finder = std::function<int(const QString &typed)>;   // row, or -1

    explicit LookupTable(QWidget *parent = nullptr);

    void setFinder(Finder finder);
    void keyboardSearch(const QString &search) override;

private:
    Finder m_finder;
    QString m_typed;
    QElapsedTimer m_sinceKey;
};
