/*
 * Joins the non-empty source parts and the content name with dashes and replaces characters unfit
 * for a file name.
 */
#include "frmMain/ExportFileName.h"

namespace ExportFileName {

QString of(const QStringList &source, const QString &holds, const QString &suffix)
{
    QStringList parts;
    for (const QString &part : source) {
        if (!part.isEmpty())
            parts.append(part);
    }
    parts.append(holds);
    QString name = parts.join(u'-');
    // Runs over the joined name, so a part a/b becomes a_b; the suffix is added later, as given.
    for (QChar &c : name) {
        if (c.category() == QChar::Other_Control || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'_';
    }
    if (name.startsWith(u'.'))
        name[0] = u'_';
    return name + u'.' + suffix;
}

} // namespace ExportFileName
