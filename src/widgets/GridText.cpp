/*
 * Reads cells out of a model into a Block of strings and renders that Block for the clipboard or a
 * file. selection() and wholeModel() build the Block, both through TableModel. tabSeparated() and
 * csv() share lines() and differ in the cell function, separator and line ending they give it,
 * while htmlTable() builds its own markup. writeFile() knows nothing of Blocks: it puts any bytes
 * in place as a whole or throws.
 */
#include "widgets/GridText.h"

#include "data/TableModel.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QSaveFile>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace GridText {

namespace {

QStringList titlesOf(const QAbstractItemModel &model, const QList<int> &columns)
{
    QStringList titles;
    titles.reserve(columns.size());
    for (int column : columns)
        titles.append(TableModel::columnOf(model, column).name);
    return titles;
}

QList<int> sortedUnique(QList<int> numbers)
{
    // std::unique drops only neighbouring duplicates, hence the sort first: 5, 2, 5 becomes 2, 5.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

QString quotedWhen(const QString &cell, bool needsQuotes)
{
    if (!needsQuotes)
        return cell;
    // Inner quotes are doubled before the outer ones are added, so that the outer ones stay
    // single: a"b becomes "a""b".
    QString quoted = cell;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString tabCell(const QString &cell)
{
    // A quote matters here only at the start, where it would read as the opening of a quoted cell;
    // 5" pipe goes out unchanged.
    return quotedWhen(cell, cell.contains(u'\t') || cell.contains(u'\n')
                                || cell.contains(u'\r') || cell.startsWith(u'"'));
}

QString csvField(const QString &cell)
{
    // Unlike in tabCell(), a quote anywhere in the field calls for quoting.
    return quotedWhen(cell, cell.contains(u',') || cell.contains(u'"')
                                || cell.contains(u'\n') || cell.contains(u'\r'));
}

QString htmlCell(const QString &cell)
{
    // Escaping comes first, or it would turn the <br> tags added below into visible text. CR LF is
    // replaced before the single characters, or one line break would become two.
    QString html = cell.toHtmlEscaped();
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    html.replace(u'\r', QStringLiteral("<br>"));
    html.replace(u'\n', QStringLiteral("<br>"));
    return html;
}

// One line per row (after the titles when asked for), each cell written by
// cellText, cells separated by separator.
QStringList lines(const Block &block, bool withTitles, QString (*cellText)(const QString &),
                  QChar separator)
{
    QStringList lines;
    lines.reserve(block.rows.size() + 1);
    const auto add = [&](const QStringList &cells) {
        QStringList written;
        written.reserve(cells.size());
        for (const QString &cell : cells)
            written.append(cellText(cell));
        lines.append(written.join(separator));
    };
    if (withTitles)
        add(block.titles);
    for (const QStringList &cells : block.rows)
        add(cells);
    return lines;
}

} // namespace

Block selection(const QAbstractItemModel &model, const QModelIndexList &selected)
{
    QList<int> rows;
    QList<int> columns;
    for (const QModelIndex &index : selected) {
        rows.append(index.row());
        columns.append(index.column());
    }
    rows = sortedUnique(rows);
    columns = sortedUnique(columns);

    Block block{titlesOf(model, columns), {}};
    // Every cell starts out empty, and only the selected ones are filled in below. Cells (1, 0)
    // and (4, 2) give rows 1, 4 and columns 0, 2: a block of two by two with two cells left empty.
    block.rows.fill(QStringList(columns.size()), rows.size());
    for (const QModelIndex &index : selected) {
        // Each index was put into these sorted lists above, so lower_bound finds it exactly, and
        // its position is the place in the block: row 4 of rows 1, 4 is block row 1.
        const auto row = std::lower_bound(rows.cbegin(), rows.cend(), index.row());
        const auto column = std::lower_bound(columns.cbegin(), columns.cend(), index.column());
        block.rows[row - rows.cbegin()][column - columns.cbegin()] =
            TableModel::textOf(model, index.row(), index.column());
    }
    return block;
}

Block wholeModel(const QAbstractItemModel &model)
{
    QList<int> columns(model.columnCount());
    std::iota(columns.begin(), columns.end(), 0);
    Block block{titlesOf(model, columns), {}};
    block.rows.reserve(model.rowCount());
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        cells.reserve(columns.size());
        for (int column : std::as_const(columns))
            cells.append(TableModel::textOf(model, row, column));
        block.rows.append(cells);
    }
    return block;
}

QString tabSeparated(const Block &block, bool withTitles)
{
    // The join puts breaks between lines only, so the text does not end with one.
    return lines(block, withTitles, tabCell, u'\t').join(u'\n');
}

QString htmlTable(const Block &block, bool withTitles)
{
    QString html = QStringLiteral("<table>");
    if (withTitles) {
        html += QStringLiteral("<tr>");
        for (const QString &title : block.titles)
            html += QStringLiteral("<th>") + htmlCell(title) + QStringLiteral("</th>");
        html += QStringLiteral("</tr>");
    }
    for (const QStringList &cells : block.rows) {
        html += QStringLiteral("<tr>");
        for (const QString &cell : cells)
            html += QStringLiteral("<td>") + htmlCell(cell) + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

QByteArray csv(const Block &block)
{
    // Titles are always written, so a model without rows still gives its title line. The join
    // leaves the last line open; the CR LF added below closes it.
    const QString text = lines(block, true, csvField, u',').join(QStringLiteral("\r\n"));
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8() + QByteArrayLiteral("\r\n");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces path only in commit(); leaving by an
    // exception before that discards what was written.
    QSaveFile file(path);
    // Always throws, so nothing after a call to it runs.
    const auto fail = [&path](const QString &reason) {
        throw std::runtime_error(QStringLiteral("%1 could not be written: %2")
                                     .arg(QDir::toNativeSeparators(path), reason)
                                     .toStdString());
    };
    // A short write (file size limit, full disk) is no error to QSaveFile, which
    // would then commit a cut-off file; unbuffered, every write reports it, and
    // writing on makes the system say why.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(file.errorString());
    // A write may take only part of the bytes: if 4 of 10 are taken, the next round offers the
    // remaining 6 from offset 4. Empty bytes skip the loop and commit an empty file.
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 count = file.write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            fail(reason);
        }
        written += count;
    }
    // The target changes only here, and a failure to replace it is reported like a failed write.
    if (!file.commit())
        fail(file.errorString());
}

} // namespace GridText
