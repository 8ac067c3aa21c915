#pragma once

#include <QString>

// Text from a server or a person shown as written wherever Qt would read more into
// it: "<b>x</b>" stays those eight characters, "[*]" stays in a title. Labels and
// message boxes take Qt::PlainText instead.
namespace PlainText {

// A tooltip (Qt takes one that looks like markup for markup); empty stays empty,
// so that no tooltip shows.
[[nodiscard]] QString toolTip(const QString &text);

// A window title (Qt takes "[*]" for the place of the unsaved-changes mark).
[[nodiscard]] QString windowTitle(const QString &text);

} // namespace PlainText
