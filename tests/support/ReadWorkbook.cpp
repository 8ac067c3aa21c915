/*
 * Hands a workbook's path to an external Python script and turns the JSON array the script prints
 * into a ReadBook. Each array element becomes one sheet, in the order printed, with widths and
 * cells kept under the keys the JSON gives them. When the script or the parsing fails, the book
 * comes back with its error set and no sheets.
 */
#include "support/ReadWorkbook.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace TestSupport {

ReadBook readWorkbook(const QString &path)
{
    QProcess reader;
    reader.start(QStringLiteral(ALLOC_TEST_PYTHON),
                 {QStringLiteral(READ_WORKBOOK_SCRIPT), path});
    ReadBook book;
    // A reader that cannot start, or still runs after 60 seconds, makes the wait return false, and
    // errorString says why. One that ran but exited nonzero explains itself on standard error, so
    // the message carries both.
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        book.error = QStringLiteral("the reader failed: %1 %2")
                         .arg(reader.errorString(),
                              QString::fromUtf8(reader.readAllStandardError()));
        return book;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reader.readAllStandardOutput(),
                                                           &parseError);
    // Text that is not JSON gives a null document, so this one test catches a parse failure as
    // well as valid JSON of another shape.
    if (!document.isArray()) {
        book.error = QStringLiteral("the reader's output: %1").arg(parseError.errorString());
        return book;
    }
    for (const QJsonValue &sheetValue : document.array()) {
        const QJsonObject sheet = sheetValue.toObject();
        // A key the script left out reads as an undefined value, whose toString is empty, so an
        // absent setting is no error.
        ReadSheet read{sheet[QStringLiteral("name")].toString(),
                       sheet[QStringLiteral("freeze")].toString(),
                       sheet[QStringLiteral("filter")].toString(),
                       sheet[QStringLiteral("print")].toString(), {}, {}};
        const QJsonObject widths = sheet[QStringLiteral("widths")].toObject();
        for (auto it = widths.begin(); it != widths.end(); ++it)
            read.widths.insert(it.key(), it.value().toDouble());
        const QJsonObject cells = sheet[QStringLiteral("cells")].toObject();
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            const QJsonObject cell = it.value().toObject();
            read.cells.insert(it.key(), {cell[QStringLiteral("type")].toString(),
                                         cell[QStringLiteral("value")],
                                         cell[QStringLiteral("format")].toString(),
                                         cell[QStringLiteral("bold")].toBool(),
                                         cell[QStringLiteral("align")].toString()});
        }
        book.sheets.append(read);
    }
    return book;
}

} // namespace TestSupport
