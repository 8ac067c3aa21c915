#pragma once

#include "data/Query.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>

// Every value of one result column, stored compactly: numbers in place, texts
// one after another in a single string. value() builds the QVariant on demand,
// so a fetch allocates nothing per row.
class ColumnValues
{
public:
    explicit ColumnValues(ColumnType type);

    void appendNull();
    void appendInteger(qlonglong value);
    void appendFloat(double value);
    void appendText(QStringView text);   // Text, Decimal and Other columns

    [[nodiscard]] qsizetype size() const { return m_nulls.size(); }
    [[nodiscard]] QVariant value(qsizetype row) const;

private:
    ColumnType m_type;
    QList<qint64> m_slots;   // the integer, the double's bits, or where the text ends
    QList<bool> m_nulls;
    QString m_text;
};
