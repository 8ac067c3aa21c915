/*
 * Chooses between the full text and the brief lines by measuring against the label's present size.
 * Both setStatus and a resize end in fit, which also signals when the line that should stay whole
 * has become too wide, or fits again.
 */
#include "frmMain/StatusLabel.h"

StatusLabel::StatusLabel(QWidget *parent)
    : QLabel(parent)
{
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextFormat(Qt::PlainText);
}

void StatusLabel::setStatus(const QString &brief, const QString &full, const QString &whole)
{
    m_brief = brief;
    m_full = full.isEmpty() ? brief : full;
    m_whole = whole;
    setToolTip(m_full);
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
    // The very tall rectangle leaves only the width as a limit; one long word can still come out
    // wider than the label, so both sides are tested.
    const QRect needed = fontMetrics().boundingRect(QRect(0, 0, room.width(), 0xFFFF),
                                                    Qt::TextWordWrap, m_full);
    const int twoLines = qMin(room.height(), 2 * fontMetrics().lineSpacing());
    const bool fits = needed.width() <= room.width() && needed.height() <= twoLines;
    const bool tooNarrow = !fits && !m_whole.isEmpty()
                           && fontMetrics().horizontalAdvance(m_whole) > room.width();
    if (fits) {
        setText(m_full);
    } else {
        QStringList lines = m_brief.split(u'\n');
        for (QString &line : lines) {
            // The whole line stays uncut only while it fits.
            if (line != m_whole || tooNarrow)
                line = fontMetrics().elidedText(line, Qt::ElideRight, room.width());
        }
        setText(lines.join(u'\n'));
    }
    if (tooNarrow != m_tooNarrow) {
        // Stored before the signal, since a slot that resizes the label brings control back into
        // fit.
        m_tooNarrow = tooNarrow;
        emit tooNarrowChanged(tooNarrow);
    }
}
