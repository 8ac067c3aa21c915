#pragma once

#include <QObject>

class QTableView;

// The keys of a result grid beyond its cells: Tab and Shift+Tab leave the grid
// for the window's next and previous control (the arrow keys move between
// cells), and Shift+F10 or the Menu key open the grid's context menu at the
// current cell.
class GridKeys : public QObject
{
    Q_OBJECT
public:
    // Gives view these keys; they live as long as view does.
    static void attach(QTableView *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit GridKeys(QTableView *view);

    void showMenu();

    QTableView *m_view;
};
