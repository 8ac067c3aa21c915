#include "widgets/NoFilesKept.h"

#include <QCoreApplication>
#include <QSettings>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

namespace NoFilesKept {

void apply()
{
    const QString nowhere = QCoreApplication::applicationFilePath() + QStringLiteral("/settings");
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, nowhere);
    }
#ifdef Q_OS_LINUX
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Also no dump to a core handler (which a pipe in core_pattern would start
    // whatever the limit), and no other process of the user may read this one's memory.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

} // namespace NoFilesKept
