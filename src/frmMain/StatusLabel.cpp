#include "frmMain/StatusLabel.h"

#include "widgets/PlainText.h"

StatusLabel::StatusLabel(QWidget *parent)
    : QLabel(parent)
{
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextFormat(Qt::PlainText);
}

void StatusLabel::setStatus(const QString &brief, const QString &full)
{
    m_brief = brief;
    m_full = full.isEmpty() ? brief : full;
    setToolTip(PlainText::toolTip(m_full));
    fit();
}

void StatusLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
}

void StatusLabel::fit()
{
    const QRect room = contentsRect();
    const QRect needed = fontMetrics().boundingRect(QRect(0, 0, room.width(), 0xFFFF),
                                                    Qt::TextWordWrap, m_full);
    const int twoLines = qMin(room.height(), 2 * fontMetrics().lineSpacing());
    if (needed.width() <= room.width() && needed.height() <= twoLines) {
        setText(m_full);
        return;
    }
    QStringList lines = m_brief.split(u'\n');
    for (QString &line : lines)
        line = fontMetrics().elidedText(line, Qt::ElideRight, room.width());
    setText(lines.join(u'\n'));
}
