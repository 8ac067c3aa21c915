#pragma once

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

namespace TestSupport {

// A cell as an independent reader (openpyxl) sees it: type "n" number, "s" text,
// "f" formula; the value as it was stored; the number format ("General" when none).
struct ReadCell
{
    QString type;
    QJsonValue value;
    QString format;
    bool bold = false;
    QString align;
};

struct ReadSheet
{
    QString name;
    QString freeze;                   // the first cell below and right of the frozen part
    QString filter;                   // "A1:C4"
    QString print;                    // "landscape, 1 page(s) wide, 0 high, titles $1:$1"
    QMap<QString, double> widths;     // by column letter
    QMap<QString, ReadCell> cells;    // by address ("B2"), those that hold a value
};

struct ReadBook
{
    QList<ReadSheet> sheets;
    QString error;   // why the file could not be read; empty when it was
};

// Reads an .xlsx file with Python's openpyxl.
[[nodiscard]] ReadBook readWorkbook(const QString &path);

} // namespace TestSupport
