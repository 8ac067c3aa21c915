#include "frmMain/LookupTable.h"

#include <QApplication>

LookupTable::LookupTable(QWidget *parent)
    : QTableView(parent)
{
}

void LookupTable::setFinder(Finder finder)
{
    m_finder = std::move(finder);
}

void LookupTable::keyboardSearch(const QString &search)
{
    if (!m_finder || !model())
        return QTableView::keyboardSearch(search);
    if (!m_sinceKey.isValid() || m_sinceKey.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    m_typed += search;
    m_sinceKey.start();
    const int row = m_finder(m_typed);
    if (row >= 0)
        setCurrentIndex(model()->index(row, 0));
}
