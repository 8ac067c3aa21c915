#pragma once

#include "tdsserver/Column.h"
#include "tdsserver/Numeric.h"
#include "tdsserver/TdsReply.h"
#include "tdsserver/Temporal.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <vector>

namespace tds {

// A result set encoded for the wire as it is built: add the columns, then put
// one value per column for each row, in column order, and end the row.
class ResultSet
{
public:
    void addColumn(const Column &column);

    // Values as TypeEncoding writes them; TEXT, NTEXT and (MAX) values are cut to
    // the text size of the session's settings in force.
    void putNull();
    void putInt(qint64 value);   // BIT, TINYINT, SMALLINT, INT, BIGINT
    void putNVarChar(const char16_t *text, qsizetype length);
    void putNVarChar(const QString &text);
    void putVarChar(const QString &text);   // stored in code page 1252
    void putText(QStringView text);         // any character type, XML
    void putNumeric(numeric::Scaled value);
    void putFloat(double value);            // FLOAT, REAL
    void putMoney(qint64 tenThousandths);   // MONEY, SMALLMONEY
    void putMoment(const temporal::Moment &moment);   // fitted to the column
    void putGuid(const QUuid &guid);
    void putBytes(QByteArrayView bytes);    // BINARY, VARBINARY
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
