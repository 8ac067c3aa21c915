#pragma once

#include <QLabel>

// A status in a small place. Shows the whole text when it fits, word-wrapped,
// else the brief lines, each shortened with "…" to the label's width, except
// the one line that carries the figure, which is never cut; decided again
// whenever the width changes. The whole text is always the tooltip.
class StatusLabel : public QLabel
{
    Q_OBJECT
public:
    explicit StatusLabel(QWidget *parent = nullptr);

    // brief: the lines for a narrow label ("\n" between them); full: the whole
    // text, brief when empty; whole: the brief line that is never shortened.
    void setStatus(const QString &brief, const QString &full = {},
                   const QString &whole = {});

    // The whole text, whatever the label shows.
    [[nodiscard]] QString fullText() const { return m_full; }
    // True when the label is too narrow for the line that is never shortened;
    // the whole text then belongs in a wider place.
    [[nodiscard]] bool tooNarrow() const { return m_tooNarrow; }

signals:
    void tooNarrowChanged(bool tooNarrow);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_brief;
    QString m_full;
    QString m_whole;
    bool m_tooNarrow = false;
    void fit();
};
