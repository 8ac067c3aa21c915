#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace StrUtils {

// Cuts text at every delimiter. Empty pieces between delimiters are kept; a
// trailing delimiter adds no empty last piece; an empty text gives an empty list.
[[nodiscard]] QStringList SplitToStringList(const QString &text, QChar delimiter);

} // namespace StrUtils
