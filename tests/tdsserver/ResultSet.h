#pragma once

#include "tdsserver/Numeric.h"
#include "tdsserver/TdsReply.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace tds {

enum class SqlType { Int, NVarChar, VarChar, Numeric, Float };

struct Column
{
    QString name;
    SqlType type = SqlType::Int;
    int length = 0;      // characters, for NVARCHAR and VARCHAR
    int precision = 0;   // NUMERIC
    int scale = 0;       // NUMERIC
    bool nullable = true;
};

// A result set encoded for the wire as it is built: add the columns, then put
// one value per column for each row, in column order, and end the row.
class ResultSet
{
public:
    void addColumn(const Column &column);

    void putNull();
    void putInt(qint64 value);
    void putNVarChar(const char16_t *text, qsizetype length);
    void putNVarChar(const QString &text);
    void putVarChar(const QString &text);   // stored in code page 1252
    void putNumeric(numeric::Scaled value);
    void putFloat(double value);
    void endRow();

    [[nodiscard]] qsizetype rowCount() const { return qsizetype(m_rowEnds.size()); }
    // Sends the rows in the given order (a permutation of 0..rowCount-1).
    void reorder(std::vector<qsizetype> order) { m_order = std::move(order); }

    // COLMETADATA, the rows, DONE with the row count.
    [[nodiscard]] TdsReply reply() const;

private:
    const Column &current() const;

    QList<Column> m_columns;
    QByteArray m_rows;
    std::vector<qsizetype> m_rowEnds;
    std::vector<qsizetype> m_order;   // empty: as added
    int m_column = 0;
};

} // namespace tds
