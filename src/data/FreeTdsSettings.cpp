/*
 * Finds the FreeTDS settings file and reads from it which authorities a server's certificate may
 * chain to. A path set at run time comes before the shipped locations and is shared between
 * threads under a mutex. The reader takes whatever path it is given and throws rather than return
 * an empty answer, so a caller never goes on without authorities.
 */
#include "data/FreeTdsSettings.h"

#include "data/DatabaseError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <mutex>

namespace {

std::mutex settingsMutex;
QString chosenFile;   // guarded by settingsMutex

QString shippedFile()
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    // The first candidate that is a regular file wins; a folder of that name does not count.
    for (const QString &candidate :
         {programDir.filePath(QStringLiteral("freetds.conf")),
          programDir.filePath(QStringLiteral("../share/allocation-checker/freetds.conf"))}) {
        if (QFileInfo(candidate).isFile())
            return QDir::cleanPath(candidate);
    }
    throw DatabaseError(QStringLiteral(
        "The program's settings for FreeTDS (freetds.conf, beside the program or in "
        "../share/allocation-checker/) are missing, so the server's certificate cannot be "
        "checked: install the program again."));
}

[[noreturn]] void unusable(const QString &file, const QString &why)
{
    throw DatabaseError(QStringLiteral("The program's settings for FreeTDS (%1) %2: install "
                                       "the program again.")
                            .arg(QDir::toNativeSeparators(file), why));
}

} // namespace

namespace FreeTdsSettings {

QString file()
{
    {
        // The lock ends with this block, so the search on disk runs without it. The path is copied
        // while the lock is still held.
        const std::lock_guard lock(settingsMutex);
        if (!chosenFile.isEmpty())
            return chosenFile;
    }
    return shippedFile();
}

void setFile(const QString &path)
{
    const std::lock_guard lock(settingsMutex);
    // An empty path brings back the search for the shipped file.
    chosenFile = path;
}

// Read as FreeTDS reads it: "[name]" opens a section (names without regard to case),
// "key = value" lines with blanks folded, "#" and ";" start comments.
QString authorities(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        unusable(file, QStringLiteral("cannot be read (%1)").arg(in.errorString()));
    static const QRegularExpression commentStart(QStringLiteral("[#;]"));
    bool inSection = false;
    bool found = false;
    QString authorities;
    while (!in.atEnd()) {
        QString line = QString::fromUtf8(in.readLine());
        const qsizetype comment = line.indexOf(commentStart);
        if (comment >= 0)
            line.truncate(comment);
        line = line.simplified();
        if (line.startsWith(u'[')) {
            // Takes what stands between the brackets: "[Name] rest" gives "Name".
            const QString name = line.mid(1).section(u']', 0, 0);
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            // Stays true once the section was seen, so a later section does not undo it.
            found = found || inSection;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!inSection || eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // "CA  File =  system" has been folded to "CA File = system" and gives "system". If the
        // key appears twice in the section, the last one counts.
        if (key.compare(u"ca file", Qt::CaseInsensitive) == 0)
            authorities = line.mid(eq + 1).trimmed();
    }
    if (!found)
        unusable(file, QStringLiteral("have no section [%1]").arg(section));
    if (authorities.isEmpty())
        unusable(file, QStringLiteral("name no authorities to trust (\"ca file\")"));
    return authorities;
}

} // namespace FreeTdsSettings
