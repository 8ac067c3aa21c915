#include "StrUtils/StrUtils.h"

namespace StrUtils {

QStringList SplitToStringList(const QString &text, QChar delimiter)
{
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == delimiter) {
            pieces.append(text.mid(start, i - start));   // also an empty piece
            start = i + 1;
        }
    }
    if (start < text.size())   // a trailing delimiter adds no empty last piece
        pieces.append(text.mid(start));
    return pieces;
}

} // namespace StrUtils
