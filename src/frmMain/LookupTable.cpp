/*
 * Collects the characters typed into one search text and moves the current row to what the finder
 * returns. keyboardSearch() adds to m_typed and editTyped() shortens or marks it; both end in
 * findTyped(), except for Ctrl+A, which changes no text and so looks for nothing.
 */
#include "frmMain/LookupTable.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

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
    // Control characters (Ctrl+A's among them) are no part of an account.
    if (search.isEmpty()
        || !std::all_of(search.cbegin(), search.cend(), [](QChar c) { return c.isPrint(); })) {
        return;
    }
    // Measured from the last key, since findTyped() restarts the timer; before the first key it is
    // not valid yet.
    const bool paused = !m_sinceKey.isValid()
                        || m_sinceKey.elapsed() > QApplication::keyboardInputInterval();
    if (paused || m_allSelected)
        m_typed.clear();
    m_allSelected = false;
    m_typed += search;
    findTyped();
}

bool LookupTable::editTyped(const QKeyEvent *event)
{
    if (!m_finder || !model())
        return false;
    if (event->matches(QKeySequence::SelectAll)) {
        // With nothing typed there is nothing to select.
        m_allSelected = !m_typed.isEmpty();
        m_sinceKey.start();
        return true;
    }
    if (event->key() != Qt::Key_Backspace || event->modifiers() & ~Qt::KeypadModifier)
        return false;
    if (m_allSelected)
        m_typed.clear();
    else
        m_typed.chop(1);
    m_allSelected = false;
    findTyped();
    return true;
}

void LookupTable::keyPressEvent(QKeyEvent *event)
{
    if (!editTyped(event))
        QTableView::keyPressEvent(event);
}

void LookupTable::findTyped()
{
    m_sinceKey.start();
    // An empty text skips the finder and reports found as false; without a match the current row
    // stays.
    const int row = m_typed.isEmpty() ? -1 : m_finder(m_typed);
    if (row >= 0)
        setCurrentIndex(model()->index(row, 0));
    emit typedChanged(m_typed, row >= 0);
}
