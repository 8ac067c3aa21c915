#pragma once

#include "tdsserver/TestAuthority.h"

#include <QString>

// Every test program linked with TestTrust.cpp trusts one test authority, as a machine
// trusts the authorities in its store: from before main() on, its TDS test servers
// present a certificate for 127.0.0.1, ::1 and localhost signed by it, and the data
// layer reads FreeTDS settings whose section names it in place of the program's own
// (which name the machine's store).
namespace TestSupport {

[[nodiscard]] const tds::TestAuthority &testAuthority();

// The settings file that names the authority, and the authority's certificate.
[[nodiscard]] QString trustedSettingsFile();
[[nodiscard]] QString authorityFile();

} // namespace TestSupport
