/*
 * Sets the process's environment variables for one connect under a global lock and removes the
 * host again when the object goes.
 */
#include "data/FreeTdsEnvironment.h"

#include <QDir>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

std::mutex connecting;
bool inheritedCleared = false;   // guarded by connecting

} // namespace

FreeTdsEnvironment::FreeTdsEnvironment(const QString &settingsFile, const QString &host)
    : m_lock(connecting)
{
    if (!inheritedCleared) {
        qunsetenv("TDSPORT");
        qunsetenv("TDSVER");
        inheritedCleared = true;
    }
    // FREETDSCONF then stays as an earlier connect left it; only TDSHOST is taken back.
    if (host.isEmpty())
        return;
    qputenv("FREETDSCONF", QDir::toNativeSeparators(settingsFile).toLocal8Bit());
    qputenv("TDSHOST", host.toLocal8Bit());
    m_hostSet = true;
}

FreeTdsEnvironment::~FreeTdsEnvironment()
{
    if (m_hostSet)
        qunsetenv("TDSHOST");
}

bool FreeTdsEnvironment::reachesDriver()
{
#ifdef Q_OS_WIN
    // Wine's ntdll exports this function and the one in Windows does not.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return !(ntdll && GetProcAddress(ntdll, "wine_get_version"));
#else
    return true;
#endif
}
