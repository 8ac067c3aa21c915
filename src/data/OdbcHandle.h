#pragma once

#include "data/OdbcApi.h"

// Owns one ODBC handle (environment, connection or statement) and frees it.
// Move-only; a default-constructed handle owns nothing.
class OdbcHandle
{
public:
    OdbcHandle() = default;
    ~OdbcHandle();
    OdbcHandle(OdbcHandle &&other) noexcept;
    OdbcHandle &operator=(OdbcHandle &&other) noexcept;
    OdbcHandle(const OdbcHandle &) = delete;
    OdbcHandle &operator=(const OdbcHandle &) = delete;

    // Allocates a handle of the given type under parent (SQL_NULL_HANDLE for an
    // environment). Throws DatabaseError with the parent's diagnostics.
    static OdbcHandle allocate(SQLSMALLINT type, SQLHANDLE parent);

    [[nodiscard]] SQLHANDLE get() const { return m_handle; }
    [[nodiscard]] bool isNull() const { return m_handle == SQL_NULL_HANDLE; }
    void reset();

private:
    OdbcHandle(SQLSMALLINT type, SQLHANDLE handle) : m_type(type), m_handle(handle) {}

    SQLSMALLINT m_type = 0;
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};
