#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Reading the text of a batch.
namespace tds::sqltext {

// Whitespace runs collapsed to one space, trimmed, case-folded.
[[nodiscard]] QString normalised(const QString &sql);

// Words, numbers, [bracketed] and "quoted" names, 'strings' (whole, quotes kept),
// and single punctuation characters; whitespace and -- comments dropped.
// A dotted name (dbo.PostAR) is one token. With starts, also where each token begins.
[[nodiscard]] QStringList tokens(const QString &sql, QList<qsizetype> *starts = nullptr);

// A name token without brackets or quotes around its parts: [dbo].[x] -> dbo.x.
[[nodiscard]] QString unquotedName(const QString &token);

// True for a token that is a plain or quoted name (keywords included).
[[nodiscard]] bool isName(const QString &token);

// The body of a T-SQL string literal that starts the text ('it''s' -> it's), and
// in *rest what follows the closing quote. Empty when the literal is not closed.
[[nodiscard]] std::optional<QString> stringLiteral(const QString &text, QString *rest);

} // namespace tds::sqltext
