/*
 * Frees an ODBC handle exactly once, however often its owner is moved or reset. A moved-from
 * object holds null, which reset() skips.
 */
#include "data/OdbcHandle.h"

#include "data/OdbcDiagnostics.h"

#include <utility>

OdbcHandle::~OdbcHandle()
{
    reset();
}

OdbcHandle::OdbcHandle(OdbcHandle &&other) noexcept
    : m_type(other.m_type)
    , m_handle(std::exchange(other.m_handle, nullptr))
{
}

OdbcHandle &OdbcHandle::operator=(OdbcHandle &&other) noexcept
{
    if (this != &other) {
        // Frees the handle held so far, which would otherwise leak; the check above keeps a
        // self-move from freeing its own.
        reset();
        m_type = other.m_type;
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

OdbcHandle OdbcHandle::allocate(SQLSMALLINT type, SQLHANDLE parent)
{
    SQLHANDLE handle = SQL_NULL_HANDLE;
    const SQLRETURN rc = SQLAllocHandle(type, parent, &handle);
    if (!SQL_SUCCEEDED(rc)) {
        // Without a parent there is no handle to read diagnostics from, hence the fixed text.
        if (parent == SQL_NULL_HANDLE) {
            throw DatabaseError(
                QStringLiteral("The ODBC driver manager could not be initialised"));
        }
        // A failed allocation leaves its records on the parent: the connection for a statement,
        // the environment for a connection.
        const SQLSMALLINT parentType = type == SQL_HANDLE_STMT ? SQL_HANDLE_DBC : SQL_HANDLE_ENV;
        throw OdbcDiagnostics::toError(OdbcDiagnostics::read(parentType, parent),
                                       QStringLiteral("Out of ODBC handles"));
    }
    return OdbcHandle(type, handle);
}

void OdbcHandle::reset()
{
    if (m_handle != SQL_NULL_HANDLE)
        SQLFreeHandle(m_type, std::exchange(m_handle, nullptr));
}
