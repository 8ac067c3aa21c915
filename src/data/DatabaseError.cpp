#include "data/DatabaseError.h"

#include <utility>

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
