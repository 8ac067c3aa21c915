#include "frmMain/LookupCombo.h"

#include <QEvent>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>

LookupCombo::LookupCombo(QWidget *parent)
    : QComboBox(parent)
    , m_table(new LookupTable)
{
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->horizontalHeader()->setSectionsClickable(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    setView(m_table);
    // A scrolling list of maxVisibleItems rows under the box, whatever the style.
    setStyleSheet(QStringLiteral("combobox-popup: 0;"));
    // The box keeps its place and size: a size hint from the contents would read
    // every row of a list that may hold a million accounts.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fitRowHeight();
}

void LookupCombo::changeEvent(QEvent *event)
{
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitRowHeight();
}

// Changing the row height visits every row the list holds: done while the font
// changes, not each time the list drops down.
void LookupCombo::fitRowHeight()
{
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void LookupCombo::setLookupModel(QAbstractItemModel *model, const QList<int> &columnChars)
{
    setModel(model);
    setModelColumn(0);
    m_columnChars = columnChars;
}

void LookupCombo::setTypeAhead(LookupTable::Finder finder)
{
    m_table->setFinder(std::move(finder));
}

void LookupCombo::showPopup()
{
    const int charWidth = fontMetrics().averageCharWidth();
    int width = m_table->frameWidth() * 2 + m_table->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < m_columnChars.size(); ++column) {
        m_table->setColumnWidth(column, m_columnChars[column] * charWidth);
        width += m_columnChars[column] * charWidth;
    }
    m_table->setMinimumWidth(qMin(width, screen()->availableGeometry().width()));
    QComboBox::showPopup();
}
