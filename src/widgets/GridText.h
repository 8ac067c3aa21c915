#pragma once

#include <QByteArray>
#include <QList>
#include <QModelIndexList>
#include <QString>
#include <QStringList>

class QAbstractItemModel;

// What a grid hands on, as text: the cells exactly as the grid shows them, read
// through the table protocol (TableModel: the columns' titles, the cells' display
// texts), for the clipboard and for CSV files.
namespace GridText {

// A rectangle of display texts with the titles of its columns.
struct Block
{
    QStringList titles;
    QList<QStringList> rows;
};

// The rows and columns that hold a selected cell, in model order; cells of that
// rectangle that are not selected stay empty.
[[nodiscard]] Block selection(const QAbstractItemModel &model, const QModelIndexList &selected);

// Every row and column of the model.
[[nodiscard]] Block wholeModel(const QAbstractItemModel &model);

// One line per row, cells separated by tabs, lines by "\n". A cell holding a tab,
// a line break or a leading double quote is quoted as spreadsheets expect, so
// that pasting keeps it in one cell.
[[nodiscard]] QString tabSeparated(const Block &block, bool withTitles);

// The same cells as an HTML table (titles as <th>), which spreadsheets paste
// into columns; line breaks inside a cell become <br>.
[[nodiscard]] QString htmlTable(const Block &block, bool withTitles);

// The block as a CSV file: UTF-8 with a byte-order mark, one title line, fields
// separated by commas and quoted as RFC 4180 asks, every line ended by CR LF.
[[nodiscard]] QByteArray csv(const Block &block);

// Writes bytes to path all at once: either the whole file is there afterwards
// or the file (or the one it replaces) is left as it was. Throws
// std::runtime_error with the system's reason when the file cannot be written.
void writeFile(const QString &path, const QByteArray &bytes);

} // namespace GridText
