#pragma once

#include <QLabel>

// A status in a small place. Shows the whole text when it fits, word-wrapped,
// else the brief lines, each shortened with "…" to the label's width; decided
// again whenever the width changes. The whole text is always the tooltip.
class StatusLabel : public QLabel
{
    Q_OBJECT
public:
    explicit StatusLabel(QWidget *parent = nullptr);

    // brief: the lines for a narrow label ("\n" between them); full: the whole
    // text, brief when empty.
    void setStatus(const QString &brief, const QString &full = {});

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_brief;
    QString m_full;
    void fit();
};
