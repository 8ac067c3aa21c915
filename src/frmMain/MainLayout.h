#pragma once

class QLabel;
class QString;
class QTableView;
class QWidget;

// Where the main window's grid and status go as the window changes size. At the
// first size every control stands at its fixed place; then the grid grows with the
// window, the status beside "GO" follows its right edge, and the status line below
// the grid, when shown, its bottom edge.
namespace MainLayout {

// The status beside "GO" starts here and reaches to the window's right margin.
inline constexpr int statusLeft = 658;
inline constexpr int margin = 8;
inline constexpr int gridTop = 51;

// The line below the grid that holds the whole status, hidden until it is needed.
[[nodiscard]] QLabel *newStatusLine(QWidget *window);

// The window grows by the status line's height when it is shown (the status beside
// "GO" cannot show its figures whole) and sheds it again when it is hidden.
void showStatusLine(QWidget *window, QLabel *line, bool shown, const QString &text);

void layOut(const QWidget *window, QTableView *grid, QLabel *status, QLabel *line);

} // namespace MainLayout
