#pragma once

#include <QElapsedTimer>
#include <QTableView>

#include <functional>

// The drop-down table of the account box. Typing (into the closed box or the
// open list) goes to the row a finder names for the text typed so far; a pause
// longer than the system's keyboard input interval starts the text anew. The
// text typed edits as in a text box: Backspace takes back the last character,
// Ctrl+A selects it all so that the next character replaces it. Every change is
// reported with whether an account starts with the text.
class LookupTable : public QTableView
{
    Q_OBJECT
public:
    using Finder = std::function<int(const QString &typed)>;   // row, or -1

    explicit LookupTable(QWidget *parent = nullptr);

    void setFinder(Finder finder);
    void keyboardSearch(const QString &search) override;
    // Backspace and Ctrl+A on the text typed; false for any other key.
    bool editTyped(const QKeyEvent *event);

signals:
    void typedChanged(const QString &typed, bool found);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Finder m_finder;
    QString m_typed;
    bool m_allSelected = false;
    QElapsedTimer m_sinceKey;
    void findTyped();
};
