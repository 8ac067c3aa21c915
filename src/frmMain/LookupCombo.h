#pragma once

#include "frmMain/LookupTable.h"

#include <QComboBox>
#include <QList>

class QAbstractItemModel;

// A drop-down over the rows of a model, shown as a table with titled columns;
// the box shows the first column of the current row.
class LookupCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit LookupCombo(QWidget *parent = nullptr);

    // The model's columns, each as wide as the given number of characters.
    void setLookupModel(QAbstractItemModel *model, const QList<int> &columnChars);

    // What typing into the box or its list looks for: finder names the row.
    void setTypeAhead(LookupTable::Finder finder);

    void showPopup() override;

    // What the type-ahead says about the text typed so far; empty when nothing
    // is typed. Shown as a tooltip at the box.
    [[nodiscard]] QString typeAheadNote() const { return m_note; }

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitRowHeight();
    void showTyped(const QString &typed, bool found);

    QString m_note;

    LookupTable *m_table;
    QList<int> m_columnChars;
};
