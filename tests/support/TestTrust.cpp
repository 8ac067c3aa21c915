/*
 * Creates one test authority and, during static initialization, sets it up on both sides: the
 * client's FreeTDS settings name its certificate file, and the test servers get a certificate it
 * issued. The two path functions go through the same static object, so the files exist before a
 * path is returned.
 */
#include "support/TestTrust.h"

#include "data/FreeTdsSettings.h"
#include "tdsserver/TlsContext.h"

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error("TestTrust: cannot write " + path.toStdString());
}

struct TrustedAuthority
{
    // Removes the folder when destroyed. As part of a static object it keeps both files in place
    // until the program exits.
    QTemporaryDir dir;

    TrustedAuthority()
    {
        if (!dir.isValid())
            throw std::runtime_error("TestTrust: no temporary folder");
        // The settings refer to the certificate by path, so both files are written before setFile
        // makes the settings current.
        const QString authority = dir.filePath(QStringLiteral("authority.pem"));
        const QString settings = dir.filePath(QStringLiteral("freetds.conf"));
        writeFile(authority, TestSupport::testAuthority().certificatePem());
        writeFile(settings, QStringLiteral("[%1]\n\tca file = %2\n")
                                .arg(FreeTdsSettings::section, authority)
                                .toUtf8());
        FreeTdsSettings::setFile(settings);
        tds::TlsContext::setStandard(
            TestSupport::testAuthority().issue(tds::TestAuthority::loopbackNames()));
    }
};

const TrustedAuthority &trusted()
{
    // Built on first use, so a caller in another file's static initialization gets it complete,
    // whichever file is initialized first.
    static const TrustedAuthority authority;
    return authority;
}

// Before main(): every test server and connection of the program sees it.
[[maybe_unused]] const bool installed = (trusted(), true);

} // namespace

namespace TestSupport {

const tds::TestAuthority &testAuthority()
{
    // First called from TrustedAuthority's constructor, so it is finished earlier and destroyed
    // later than that object.
    static const tds::TestAuthority authority(QStringLiteral("Allocation Checker Test Authority"));
    return authority;
}

QString trustedSettingsFile()
{
    return trusted().dir.filePath(QStringLiteral("freetds.conf"));
}

QString authorityFile()
{
    return trusted().dir.filePath(QStringLiteral("authority.pem"));
}

} // namespace TestSupport
