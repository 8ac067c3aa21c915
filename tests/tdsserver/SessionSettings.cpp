/*
 * Tracks the settings in force per thread. Each Scope remembers the one outside it, so nested
 * scopes must end in reverse order on the same thread.
 */
#include "tdsserver/SessionSettings.h"

namespace tds::settings {

namespace {

thread_local Settings defaults;
thread_local Settings *inForce = nullptr;

} // namespace

Scope::Scope(Settings &settings)
    : m_outer(inForce)
{
    inForce = &settings;
}

Scope::~Scope()
{
    inForce = m_outer;
}

Settings &current()
{
    return inForce ? *inForce : defaults;
}

void setTextSize(qint64 bytes)
{
    // 0 gives 4096, -1 gives 2147483647.
    current().textSize = bytes == 0  ? defaultTextSize
                         : bytes < 0 ? largestTextSize
                                     : qMin(bytes, largestTextSize);
}

} // namespace tds::settings
