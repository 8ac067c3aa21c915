/*
 * Turns a list of WorkbookSheets into the bytes of an .xlsx file with libxlsxwriter. build checks
 * the sizes, lets the library write to a temporary file, with a SheetWriter for each sheet and one
 * Formats for all, then reads the file back. Inside a sheet, cells are written strictly from top
 * to bottom, because in constant-memory mode the library cannot go back to an earlier row.
 * Failures leave as std::runtime_error through fail; numbers and dates that had to become text are
 * counted into the returned File.
 */
#include "workbook/Workbook.h"

#include "workbook/SheetDate.h"
#include "workbook/SheetText.h"

#include <QDir>
#include <QHash>
#include <QLocale>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace Workbook {

namespace {

// A double holds any decimal of up to 15 significant digits so that it reads back unchanged.
constexpr int exactDigits = 15;
constexpr int filterButtonWidth = 3;   // beside a title, in characters
constexpr int narrowest = 4;
constexpr int widest = 60;

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

// Groups thousands the same way on every system: 1048576 reads "1,048,576".
QString counted(qint64 number)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(number);
}

// Frees a workbook that was never closed, as when an exception leaves build halfway.
struct BookFree
{
    void operator()(lxw_workbook *book) const { lxw_workbook_free(book); }
};
using Book = std::unique_ptr<lxw_workbook, BookFree>;

// The formats of one workbook, made once each.
class Formats
{
public:
    explicit Formats(lxw_workbook *book) : m_book(book)
    {
        m_bold = workbook_add_format(book);
        format_set_bold(m_bold);
        m_right = workbook_add_format(book);
        format_set_align(m_right, LXW_ALIGN_RIGHT);
    }

    lxw_format *bold() const { return m_bold; }
    lxw_format *right() const { return m_right; }

    // The column's number format; null for the general one.
    lxw_format *number(ColumnType type, int scale)
    {
        const QString pattern = SheetText::numberFormat(type, scale);
        if (pattern.isEmpty())
            return nullptr;
        // The reference is to the hash's own slot, so filling it stores the format. Columns with
        // the same pattern share one: Decimal and Money at scale 2 both use "#,##0.00". The
        // formats belong to the workbook and must not be used after it is closed.
        lxw_format *&format = m_numbers[pattern];
        if (!format) {
            format = workbook_add_format(m_book);
            format_set_num_format(format, pattern.toUtf8().constData());
        }
        return format;
    }

private:
    lxw_workbook *m_book;
    lxw_format *m_bold;
    lxw_format *m_right;
    QHash<QString, lxw_format *> m_numbers;
};

// Writes one sheet, row after row, and remembers how wide each column's cells are.
class SheetWriter
{
public:
    SheetWriter(lxw_worksheet *sheet, const QString &name, Formats &formats)
        : m_sheet(sheet), m_name(name), m_formats(formats)
    {
    }

    void write(const WorkbookSheet &sheet)
    {
        // Kept so that check can name the column in an error.
        m_columns = sheet.columns;
        // One row stays blank between figures and table: three figures take rows 0 to 2 and the
        // titles go to row 4. checkSize counts the same rows, so the two must change together.
        const int titleRow = sheet.figures.isEmpty() ? 0 : int(sheet.figures.size()) + 1;
        for (int i = 0; i < sheet.figures.size(); ++i) {
            const WorkbookFigure &figure = sheet.figures.at(i);
            text(i, 0, figure.caption, m_formats.bold());
            widen(0, SheetText::displayWidth(figure.caption));
            // A figure is passed as a column of its own, so that its value follows the same rules
            // as a table cell.
            cell(i, 1, figure.value, {figure.caption, figure.type, figure.scale},
                 m_formats.number(figure.type, figure.scale));
        }
        QList<lxw_format *> numberFormats;
        for (int column = 0; column < sheet.columns.size(); ++column) {
            const QueryColumn &described = sheet.columns.at(column);
            text(titleRow, column, described.name, m_formats.bold());
            // Room for the filter button is added to titles only, since it covers no other row.
            widen(column, SheetText::displayWidth(described.name) + filterButtonWidth);
            numberFormats.append(m_formats.number(described.type, described.scale));
        }
        for (int row = 0; row < sheet.rows; ++row) {
            for (int column = 0; column < sheet.columns.size(); ++column) {
                cell(titleRow + 1 + row, column, sheet.text(row, column),
                     sheet.columns.at(column), numberFormats.at(column));
            }
        }
        // The filter's range runs from the titles to the last row, both included. Without columns
        // there would be no last column to name.
        if (!sheet.columns.isEmpty()) {
            check(worksheet_autofilter(m_sheet, lxw_row_t(titleRow), 0,
                                       lxw_row_t(titleRow + sheet.rows),
                                       lxw_col_t(sheet.columns.size() - 1)),
                  titleRow, 0);
        }
        // Freezing holds everything above the given row, so titles that stand below figures are
        // left to scroll.
        if (titleRow == 0)
            worksheet_freeze_panes(m_sheet, 1, 0);
        // Printed across, every column on the page's width, the titles (when there is
        // a table) on every page.
        worksheet_set_landscape(m_sheet);
        worksheet_fit_to_pages(m_sheet, 1, 0);
        if (!sheet.columns.isEmpty()) {
            check(worksheet_repeat_rows(m_sheet, lxw_row_t(titleRow), lxw_row_t(titleRow)),
                  titleRow, 0);
        }
        // Widths are set last, when every cell has been measured. One character is added as a
        // margin before the limits apply: 2 becomes 4, and 80 becomes 60.
        for (int column = 0; column < m_widths.size(); ++column) {
            const int width = std::clamp(m_widths.at(column) + 1, narrowest, widest);
            check(worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column), width,
                                       nullptr),
                  titleRow, column);
        }
    }

    int numbersAsText() const { return m_numbersAsText; }
    int datesAsText() const { return m_datesAsText; }

private:
    // numberFormat: of the column's numbers, null for the general one.
    void cell(int row, int column, const QString &value, const QueryColumn &described,
              lxw_format *numberFormat)
    {
        // No cell is written for an empty value, so it stays blank instead of turning into 0.
        if (value.isEmpty())
            return;
        switch (described.type) {
        case ColumnType::Integer:
        case ColumnType::Decimal:
        case ColumnType::Money: {
            // Three outcomes: up to 15 digits give a number; more give text, set to the right like
            // the numbers around it and counted; -1, for what is no plain decimal, gives ordinary
            // text that is not counted. The length alone does not decide, as "1000000000000000000"
            // has one significant digit.
            const int digits = SheetText::significantDigits(value);
            if (digits >= 0 && digits <= exactDigits) {
                number(row, column, value.toDouble(), numberFormat);
                widen(column, SheetText::numberWidth(value, described.type, described.scale));
                return;
            }
            if (digits > exactDigits)
                ++m_numbersAsText;
            text(row, column, value, digits > exactDigits ? m_formats.right() : nullptr);
            break;
        }
        case ColumnType::Bit:
            // Any text other than "1" is written as 0.
            number(row, column, value == u'1' ? 1 : 0, nullptr);
            widen(column, 1);
            return;
        case ColumnType::Float:
        case ColumnType::Real: {
            // 1.7976931348623157e308 rounds to 1.797693134862316e308 at 16 digits, which is beyond
            // the range of a double, so it goes out as text. "inf" and "nan" fail the same test.
            bool ok = false;
            const double amount = value.toDouble(&ok);
            // The writer keeps 16 significant digits: the largest doubles would
            // then read back as infinite.
            if (ok && std::isfinite(QString::number(amount, 'g', 16).toDouble())) {
                number(row, column, amount, nullptr);
                widen(column, int(value.size()));
                return;
            }
            text(row, column, value, nullptr);
            break;
        }
        case ColumnType::Date:
        case ColumnType::Time:
        case ColumnType::DateTime:
        case ColumnType::DateTimeOffset:
            // DateTimeOffset values get no serial, so they are written as text and counted.
            if (const auto serial = SheetDate::serial(value, described.type)) {
                number(row, column, *serial, numberFormat);
                // The format is as long as what it shows, "yyyy-mm-dd" being 10 characters,
                // whatever the length of the value's own text.
                widen(column, int(SheetDate::numberFormat(described.type, described.scale)
                                      .size()));
                return;
            }
            ++m_datesAsText;
            text(row, column, value, nullptr);
            break;
        default:
            text(row, column, value, nullptr);
            break;
        }
        // Reached only by values written as text; the number and date branches have set their
        // width and returned.
        widen(column, SheetText::displayWidth(value));
    }

    void number(int row, int column, double value, lxw_format *format)
    {
        check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value, format),
              row, column);
    }

    // Captions, titles and text cells all pass through here, so none misses the escaping of
    // cellText.
    void text(int row, int column, const QString &value, lxw_format *format)
    {
        check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column),
                                     SheetText::cellText(value).toUtf8().constData(), format),
              row, column);
    }

    void widen(int column, int width)
    {
        // Columns that appear for the first time start at width 0.
        if (column >= m_widths.size())
            m_widths.resize(column + 1);
        m_widths[column] = std::max(m_widths.at(column), width);
    }

    void check(lxw_error error, int row, int column) const
    {
        if (error == LXW_NO_ERROR)
            return;
        // value() gives an unnamed column when the index is out of range, and the message then
        // falls back to the number. Rows and columns are counted from 1, as a spreadsheet shows
        // them.
        const QString title = m_columns.value(column).name;
        fail(QStringLiteral("Sheet \u201C%1\u201D, row %2, column %3: %4")
                 .arg(m_name, counted(row + 1),
                      title.isEmpty() ? QString::number(column + 1)
                                      : QStringLiteral("\u201C%1\u201D").arg(title),
                      QString::fromUtf8(lxw_strerror(error))));
    }

    lxw_worksheet *m_sheet;
    QString m_name;
    Formats &m_formats;
    QList<QueryColumn> m_columns;
    QList<int> m_widths;
    int m_numbersAsText = 0;
    int m_datesAsText = 0;
};

void checkSize(const WorkbookSheet &sheet, const QString &name)
{
    // Rows taken before the data: the titles alone, or the figures with a blank row and the
    // titles. In 64 bits, so the sum with the rows cannot overflow.
    const qint64 above = sheet.figures.isEmpty() ? 1 : sheet.figures.size() + 2;
    if (above + sheet.rows > sheetRows) {
        fail(QStringLiteral("\u201C%1\u201D has %2 rows, more than the %3 a worksheet holds "
                            "below its titles. Export it as CSV instead.")
                 .arg(name, counted(sheet.rows), counted(sheetRows - above)));
    }
}

} // namespace

File build(const QList<WorkbookSheet> &sheets)
{
    QStringList names;
    for (const WorkbookSheet &sheet : sheets) {
        // All sheets are checked before a temporary file exists, so one that is too large fails
        // before any work is done.
        names.append(SheetText::sheetName(sheet.name));
        checkSize(sheet, names.constLast());
    }

    QTemporaryFile temporary(QDir::tempPath() + QStringLiteral("/XXXXXX.xlsx"));
    if (!temporary.open())
        fail(QStringLiteral("No temporary file for the workbook: %1")
                 .arg(temporary.errorString()));
    // Opening was needed only to reserve a unique name; the library opens the file itself by that
    // name. The object stays until the end of build, when its destructor removes the file.
    temporary.close();

    // Rows go to the library's own temporary files as they are written, so
    // memory does not grow with the rows.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    // Declared after temporary, so that on an exception the workbook is freed before its file is
    // removed.
    Book book(workbook_new_opt(temporary.fileName().toUtf8().constData(), &options));
    if (!book)
        fail(QStringLiteral("The workbook could not be started."));
    Formats formats(book.get());
    File file;
    for (int i = 0; i < sheets.size(); ++i) {
        const QByteArray name = names.at(i).toUtf8();
        // The library refuses a name that is already taken, regardless of case, so two sheets
        // whose names become equal in sheetName end in the error below.
        lxw_worksheet *sheet = workbook_add_worksheet(book.get(), name.constData());
        if (!sheet)
            fail(QStringLiteral("No sheet named \u201C%1\u201D could be added.").arg(names.at(i)));
        SheetWriter writer(sheet, names.at(i), formats);
        writer.write(sheets.at(i));
        file.numbersAsText += writer.numbersAsText();
        file.datesAsText += writer.datesAsText();
    }
    // Closing writes the file and frees the workbook, whether it succeeds or not.
    const lxw_error closed = workbook_close(book.release());
    if (closed != LXW_NO_ERROR)
        fail(QStringLiteral("The workbook could not be put together: %1")
                 .arg(QString::fromUtf8(lxw_strerror(closed))));
    // The object still knows its file name after close(), so this opens the file the library has
    // filled, from its start.
    if (!temporary.open())
        fail(QStringLiteral("The workbook could not be read back: %1")
                 .arg(temporary.errorString()));
    file.bytes = temporary.readAll();
    return file;
}

} // namespace Workbook
