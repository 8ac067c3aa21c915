#pragma once

// The ODBC API, from the driver manager's headers. Windows' own need <windows.h>
// first; unixODBC's stand alone. The one place the data layer differs by platform.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include <sql.h>
#include <sqlext.h>
