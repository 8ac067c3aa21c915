#include "data/Cancellation.h"

void Cancellation::cancel()
{
    const std::lock_guard lock(m_mutex);
    m_requested = true;
    // The driver sends an attention to the server; the running call then ends
    // with "Operation canceled" once the server has acknowledged it.
    if (m_statement != SQL_NULL_HSTMT)
        SQLCancel(m_statement);
}

bool Cancellation::requested() const
{
    const std::lock_guard lock(m_mutex);
    return m_requested;
}

DatabaseError Cancellation::error()
{
    return DatabaseError::cancellation(QStringLiteral("The statement was cancelled."));
}

Cancellation::Statement::Statement(Cancellation *cancellation, SQLHSTMT stmt)
    : m_cancellation(cancellation)
{
    if (!m_cancellation)
        return;
    const std::lock_guard lock(m_cancellation->m_mutex);
    if (m_cancellation->m_requested)
        throw error();
    m_cancellation->m_statement = stmt;
}

Cancellation::Statement::~Statement()
{
    if (!m_cancellation)
        return;
    const std::lock_guard lock(m_cancellation->m_mutex);
    m_cancellation->m_statement = SQL_NULL_HSTMT;
}
