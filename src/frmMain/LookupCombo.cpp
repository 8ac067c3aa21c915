#include "frmMain/LookupCombo.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QToolTip>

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
    connect(m_table, &LookupTable::typedChanged, this, &LookupCombo::showTyped);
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
    const QRect room = screen()->availableGeometry();
    m_table->setMinimumWidth(qMin(width, room.width()));
    QComboBox::showPopup();
    // The list's frame comes on top of the table: the table gives way to it, so
    // that the list stays within the screen and scrolls sideways.
    QWidget *popup = m_table->window();
    if (const int excess = popup->width() - room.width(); excess > 0 && popup != m_table) {
        m_table->setMinimumWidth(m_table->minimumWidth() - excess);
        if (popup->layout())
            popup->layout()->activate();
        popup->setGeometry(room.left(), popup->y(), room.width(), popup->height());
    }
}

// Backspace and Ctrl+A in the closed box edit the text typed, as typing does,
// and the box follows the row found.
void LookupCombo::keyPressEvent(QKeyEvent *event)
{
    if (!model() || currentIndex() < 0 || isEditable())
        return QComboBox::keyPressEvent(event);
    m_table->setCurrentIndex(model()->index(currentIndex(), modelColumn()));
    if (!m_table->editTyped(event))
        return QComboBox::keyPressEvent(event);
    if (const int row = m_table->currentIndex().row(); row != currentIndex()) {
        setCurrentIndex(row);
        emit activated(row);
    }
}

// The text typed shows above the box (the list drops below it), as plain text.
void LookupCombo::showTyped(const QString &typed, bool found)
{
    m_note = typed.isEmpty() ? QString()
             : found         ? QStringLiteral("Typed: ") + typed
                             : QStringLiteral("No account starts with ") + typed;
    if (m_note.isEmpty())
        return QToolTip::hideText();
    const QPoint above = mapToGlobal(QPoint(0, -2 * fontMetrics().height() - 4));
    QToolTip::showText(above, QStringLiteral("<p style='white-space:pre'>")
                                  + m_note.toHtmlEscaped() + QStringLiteral("</p>"),
                       this);
}
