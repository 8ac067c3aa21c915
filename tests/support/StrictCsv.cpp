/*
 * Decodes the whole input first, then walks it with one position that readField moves past each
 * field and parse moves past each separator. Fields gather in a record, which joins the result
 * only after its CR LF and its field count have been checked. The first error stops the walk and
 * discards the records read so far.
 */
#include "support/StrictCsv.h"

#include <QStringDecoder>

namespace TestSupport {

namespace {

// Reads one field from position at; leaves at on the character after it.
bool readField(const QString &text, qsizetype &at, QString &field, QString &error)
{
    field.clear();
    if (at < text.size() && text.at(at) == u'"') {
        for (++at; at < text.size(); ++at) {
            if (text.at(at) != u'"') {
                // Commas, CR and LF are plain content here, since only a quote can end a quoted
                // field.
                field += text.at(at);
            } else if (at + 1 < text.size() && text.at(at + 1) == u'"') {
                // Two quotes stand for one and both are consumed: "a""b" in the text gives a"b.
                field += u'"';
                ++at;
            } else {
                ++at;
                // What follows the closing quote is left to parse, which accepts only a comma or
                // CR LF: "a"b fails there.
                return true;
            }
        }
        error = QStringLiteral("quoted field not closed");
        return false;
    }
    for (; at < text.size() && text.at(at) != u',' && text.at(at) != u'\r'; ++at) {
        if (text.at(at) == u'"' || text.at(at) == u'\n') {
            error = QStringLiteral("quote or line feed in an unquoted field at %1").arg(at);
            return false;
        }
        field += text.at(at);
    }
    return true;
}

} // namespace

StrictCsv StrictCsv::parse(const QByteArray &utf8)
{
    StrictCsv result;
    // Stateless makes a sequence cut off at the end of the input an error instead of a state kept
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(utf8);
    if (decoder.hasError()) {
        result.error = QStringLiteral("not UTF-8");
        return result;
    }
    qsizetype at = 0;
    QStringList record;
    QString field;
    while (at < text.size()) {
        if (!readField(text, at, field, result.error))
            break;
        record.append(field);
        if (at < text.size() && text.at(at) == u',') {
            ++at;
            continue;
        }
        if (text.mid(at, 2) != QStringLiteral("\r\n")) {
            result.error = QStringLiteral("record %1 not ended by CR LF at %2")
                               .arg(result.records.size() + 1).arg(at);
            break;
        }
        at += 2;
        if (!result.records.isEmpty() && record.size() != result.records.first().size()) {
            result.error = QStringLiteral("record %1 has %2 fields, the first %3")
                               .arg(result.records.size() + 1).arg(record.size())
                               .arg(result.records.first().size());
            break;
        }
        result.records.append(record);
        record.clear();
    }
    // Reached with a record still open only when the text ends right after a comma, as in "a,";
    // the loop stops before reading the empty field that would follow.
    if (result.error.isEmpty() && !record.isEmpty())
        result.error = QStringLiteral("last record not ended by CR LF");
    if (!result.error.isEmpty())
        result.records.clear();
    return result;
}

} // namespace TestSupport
