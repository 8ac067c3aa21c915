/*
 * Recognises a select made only of constants and builds its single row without a database. run()
 * walks the tokens and has constant() take one value with its alias at a time, number() choosing
 * the type of numeric ones. Anything unexpected makes the whole result empty, so the caller can
 * try the batch as something else. The row is built only after every token has been accepted.
 */
#include "tdsserver/LiteralSelect.h"

#include "tdsserver/SqlText.h"

#include <variant>

namespace tds {

namespace {

using Value = std::variant<std::monostate, qint64, numeric::Scaled, QString>;

struct Constant
{
    Column column;
    Value value;
};

bool isKeyword(const QString &token, QLatin1StringView word)
{
    return token.compare(word, Qt::CaseInsensitive) == 0;
}

// Digits with at most one decimal point, and a digit before or after it.
bool isNumber(const QString &token)
{
    if (token.isEmpty() || token.count(u'.') > 1 || token == u".")
        return false;
    for (const QChar c : token) {
        if (c != u'.' && (c < u'0' || c > u'9'))
            return false;
    }
    return true;
}

// Types an unsigned number token and applies the sign. 12.50 has scale 2 and significant digits
// 1250, so it becomes numeric(4,2) holding 1250.
std::optional<Constant> number(const QString &digits, bool negative)
{
    const qsizetype point = digits.indexOf(u'.');
    const int scale = point < 0 ? 0 : int(digits.size() - point - 1);
    QString significant = QString(digits).remove(u'.');
    while (significant.size() > 1 && significant.startsWith(u'0'))
        significant.remove(0, 1);
    // Precision cannot be below the scale: 0.05 leaves one significant digit, 5, but is
    // numeric(2,2).
    const int precision = qMax(scale, int(significant.size()));
    const auto value = numeric::parse(digits, scale);
    // The precision test also catches what parse() accepts, such as a zero with 39 decimals.
    if (!value || precision > 38)
        return std::nullopt;
    const numeric::Scaled signedValue = negative ? -*value : *value;
    // The sign is applied before the range test, so -2147483648 is still an int while 2147483648
    // becomes numeric(10,0).
    if (scale == 0 && signedValue >= INT32_MIN && signedValue <= INT32_MAX)
        return Constant{Column{{}, SqlType::Int, 0, 0, 0, false}, qint64(signedValue)};
    return Constant{Column{{}, SqlType::Numeric, 0, qMax(precision, 1), scale, false},
                    signedValue};
}

// One constant at tokens[*at], its alias included; *at moves past it.
std::optional<Constant> constant(const QStringList &tokens, qsizetype *at)
{
    // Needs *at inside the list, which run() checks before each call. *at is left alone when no
    // constant is found.
    qsizetype i = *at;
    const bool hasSign = tokens[i] == u"-" || tokens[i] == u"+";
    if (hasSign && ++i == tokens.size())
        return std::nullopt;
    std::optional<Constant> result;
    if (isNumber(tokens[i])) {
        result = number(tokens[i], tokens[*at] == u"-");
    } else if (hasSign) {
        // A sign is accepted only in front of a number, so -'x' and -NULL are turned down.
        return std::nullopt;
    } else if (isKeyword(tokens[i], QLatin1StringView("null"))) {
        result = Constant{Column{{}, SqlType::Int, 0, 0, 0, true}, std::monostate()};
    } else {
        // The N prefix arrives as a token of its own, before the quoted text.
        const bool national = isKeyword(tokens[i], QLatin1StringView("n"))
                              && i + 1 < tokens.size() && tokens[i + 1].startsWith(u'\'');
        if (national)
            ++i;
        QString rest;
        const auto text = sqltext::stringLiteral(tokens[i], &rest);
        if (text && rest.isEmpty()) {
            // An empty literal is still declared with length 1, as a varchar needs at least that.
            const int length = int(qMax<qsizetype>(1, text->size()));
            result = Constant{Column{{}, national ? SqlType::NVarChar : SqlType::VarChar,
                                     length, 0, 0, false},
                              *text};
        }
    }
    if (!result)
        return std::nullopt;
    ++i;
    if (i < tokens.size() && isKeyword(tokens[i], QLatin1StringView("as")))
        ++i;
    if (i < tokens.size() && tokens[i] != u"," && tokens[i] != u";") {
        // FROM would otherwise pass as an alias, and "select 1 from t" would lose its table.
        if (!sqltext::isName(tokens[i]) || isKeyword(tokens[i], QLatin1StringView("from")))
            return std::nullopt;
        result->column.name = sqltext::unquotedName(tokens[i]);
        ++i;
    }
    *at = i;
    return result;
}

} // namespace

std::optional<ResultSet> LiteralSelect::run(const QStringList &tokens)
{
    if (tokens.size() < 2 || !isKeyword(tokens.first(), QLatin1StringView("select")))
        return std::nullopt;
    QList<Constant> constants;
    qsizetype at = 1;
    for (;;) {
        auto next = constant(tokens, &at);
        if (!next)
            return std::nullopt;
        constants.append(*next);
        if (at < tokens.size() && tokens[at] == u",") {
            ++at;
            // A comma must be followed by another constant; this also keeps constant() inside the
            // list.
            if (at == tokens.size())
                return std::nullopt;
            continue;
        }
        break;
    }
    while (at < tokens.size() && tokens[at] == u";")
        ++at;
    // Leftover tokens mean this is a larger statement or a batch with more in it.
    if (at != tokens.size())
        return std::nullopt;
    ResultSet result;
    // Columns are all declared first, then the values follow in the same order.
    for (const Constant &c : constants)
        result.addColumn(c.column);
    for (const Constant &c : constants) {
        if (const auto *whole = std::get_if<qint64>(&c.value))
            result.putInt(*whole);
        else if (const auto *exact = std::get_if<numeric::Scaled>(&c.value))
            result.putNumeric(*exact);
        else if (const auto *text = std::get_if<QString>(&c.value))
            c.column.type == SqlType::NVarChar ? result.putNVarChar(*text)
                                               : result.putVarChar(*text);
        else
            result.putNull();
    }
    result.endRow();
    return result;
}

} // namespace tds
