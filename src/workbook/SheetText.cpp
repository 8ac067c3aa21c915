/*
 * Plain functions that decide how values, sheet names and messages read in a workbook: which
 * number format a column gets, how wide a text shows, and what has to be changed before it is
 * written. They share no state and can be called in any order; dates are passed on to SheetDate.
 */
#include "workbook/SheetText.h"

#include "workbook/SheetDate.h"

#include <QRegularExpression>

#include <algorithm>

namespace SheetText {

namespace {

constexpr int sheetNameLength = 31;

bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF)
           || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF)
           || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
           || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF)
           || (c >= 0x20000 && c <= 0x3FFFD);
}

} // namespace

// Counts digits without the point and remembers the positions of the first and last non-zero one:
// "10.20" has them at 0 and 2, so the result is 3. Zeros outside that span cost no precision.
int significantDigits(QStringView text)
{
    if (text.startsWith(u'-') || text.startsWith(u'+'))
        text = text.mid(1);
    int digits = 0;
    int first = -1;
    int last = -1;
    bool point = false;
    for (QChar c : text) {
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return -1;
        if (c != u'0') {
            if (first < 0)
                first = digits;
            last = digits;
        }
        ++digits;
    }
    // An empty text, a lone sign or a lone point has no digit and is no number.
    if (digits == 0)
        return -1;
    return first < 0 ? 0 : last - first + 1;
}

QString numberFormat(ColumnType type, int scale)
{
    switch (type) {
    case ColumnType::Integer:
        return QStringLiteral("0");
    case ColumnType::Decimal:
    case ColumnType::Money:
        return scale > 0 ? QStringLiteral("#,##0.") + QString(scale, u'0')
                         : QStringLiteral("#,##0");
    // Types that are neither numbers nor dates land here too and get the empty format from
    // SheetDate.
    default:
        return SheetDate::numberFormat(type, scale);
    }
}

int displayWidth(QStringView text)
{
    int widest = 0;
    int width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A surrogate pair is joined and counted as one character, so that an emoji is measured by
        // its real code point; a lone surrogate counts one.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (c == u'\n') {
            width = 0;
            continue;
        }
        width += isWide(c) ? 2 : 1;
        widest = std::max(widest, width);
    }
    return widest;
}

// Works out the length of the formatted number without formatting it: "-1234567.5" at scale 2
// shows as "-1,234,567.50", which is 1 for the sign, 7 digits, 2 commas and 3 for the point and
// decimals, 13 in all.
int numberWidth(QStringView text, ColumnType type, int scale)
{
    if (type != ColumnType::Decimal && type != ColumnType::Money)
        return int(text.size());
    const bool sign = text.startsWith(u'-');
    qsizetype whole = text.indexOf(u'.');
    if (whole < 0)
        whole = text.size();
    // At least one digit, as the format shows ".5" with a zero before the point.
    const int wholeDigits = std::max(1, int(whole) - (sign ? 1 : 0));
    return (sign ? 1 : 0) + wholeDigits + (wholeDigits - 1) / 3 + (scale > 0 ? scale + 1 : 0);
}

QString sheetName(const QString &name)
{
    QString written = name;
    for (QChar &c : written) {
        if (QStringView(u"[]:*?/\\").contains(c))
            c = u'_';
    }
    // Counted and cut in whole code points, so that the cut never splits a surrogate pair.
    const QList<uint> characters = written.toUcs4();
    if (characters.size() > sheetNameLength)
        written = QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()),
                                    sheetNameLength);
    // Apostrophes are looked at after the cut, which can bring one to the end. An empty name
    // passes through and stays empty.
    if (written.startsWith(u'\''))
        written[0] = u'_';
    if (written.endsWith(u'\''))
        written[written.size() - 1] = u'_';
    return written;
}

QString cellText(const QString &text)
{
    if (!text.contains(QStringLiteral("_x"), Qt::CaseInsensitive))
        return text;
    // The lookahead takes only the first underscore, so the closing one can open the next match:
    // "_x0041_x0042_" becomes "_x005F_x0041_x005F_x0042_".
    static const QRegularExpression escapeLike(QStringLiteral("_(?=[xX][0-9A-Fa-f]{4}_)"));
    QString written = text;
    written.replace(escapeLike, QStringLiteral("_x005F_"));
    return written;
}

QString numbersAsText(int count)
{
    const QString what = count == 1
        ? QStringLiteral("1 number has more than 15 significant digits, more than a "
                         "spreadsheet cell holds exactly: it was written as text")
        : QStringLiteral("%1 numbers have more than 15 significant digits, more than a "
                         "spreadsheet cell holds exactly: they were written as text")
              .arg(count);
    return what + QStringLiteral(", so that no digit is lost.");
}

QString datesAsText(int count)
{
    const QString what = count == 1
        ? QStringLiteral("1 date or time is one a spreadsheet's date cell cannot hold "
                         "exactly (before 1900-03-01, finer than a millisecond or with an "
                         "offset from UTC): it was written as text")
        : QStringLiteral("%1 dates or times are ones a spreadsheet's date cell cannot hold "
                         "exactly (before 1900-03-01, finer than a millisecond or with an "
                         "offset from UTC): they were written as text")
              .arg(count);
    return what + QStringLiteral(", as the grid shows them.");
}

} // namespace SheetText
