#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace TestSupport {

// Reads CSV as RFC 4180 writes it, and nothing else: UTF-8, fields separated by
// commas, every record ended by CR LF, quotes only around a whole field with
// inner quotes doubled, a bare CR or LF only inside quotes, the same number of
// fields in every record. On any departure the result is empty and error says
// where it was.
struct StrictCsv
{
    QList<QStringList> records;
    QString error;

    static StrictCsv parse(const QByteArray &utf8);
};

} // namespace TestSupport
