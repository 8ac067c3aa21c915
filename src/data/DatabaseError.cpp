/*
 * Builds the data layer's exception, with two factories that set the flags and the SQLSTATE by
 * which callers tell a cancelled run or an oversized result from other failures.
 */
#include "data/DatabaseError.h"

#include "data/ValueText.h"

#include <utility>

// m_what is made from the member, as the parameter has been moved from by then, so m_message must
// stay declared before it. It keeps the UTF-8 bytes alive for the pointer what() returns.
DatabaseError::DatabaseError(QString message, QString sqlState, int nativeError)
    : m_message(std::move(message))
    , m_sqlState(std::move(sqlState))
    , m_nativeError(nativeError)
    , m_what(m_message.toUtf8())
{
}

DatabaseError DatabaseError::cancellation(QString message)
{
    DatabaseError error(std::move(message), QStringLiteral("HY008"));
    error.m_cancelled = true;
    return error;
}

DatabaseError DatabaseError::resultTooLarge(qint64 rows, qint64 boundBytes)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    // Whole mebibytes are written as a count, others with three significant digits: 1,572,864
    // bytes reads "1.5".
    const QString bound = boundBytes % mebibyte == 0
                              ? ValueText::count(boundBytes / mebibyte)
                              : QString::number(double(boundBytes) / mebibyte, 'g', 3);
    const QString counted = rows == 1 ? QStringLiteral("row")
                                      : ValueText::count(rows) + QStringLiteral(" rows");
    // HY001, "memory allocation error": no link was lost, nothing is sent again.
    DatabaseError error(QStringLiteral("The result is larger than this program holds: its"
                                       " first %1 took more than %2 MB, the most one result"
                                       " may take. The statement was stopped and its rows"
                                       " were dropped.")
                            .arg(counted, bound),
                        QStringLiteral("HY001"));
    error.m_tooLarge = true;
    error.m_rowsRead = rows;
    return error;
}
