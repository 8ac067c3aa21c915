#pragma once

// Test oracles for the ODBC translation, shared by the Qt tests and the fuzz
// target: the connection-string parsers of the two drivers and of unixODBC,
// written after their sources, what unixODBC sees of a wide string, and the
// attribute set a parameter list means.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace OdbcReference {

using Attributes = QList<QPair<QString, QString>>;   // keyword, value, in order

// FreeTDS 1.3.17, src/odbc/connectparams.c, odbc_parse_connect_string: empty
// options skipped; blanks before a key skipped; the key runs to the next "=";
// a value starting with "{" ends at the first "}" that is followed by ";" (if
// there is none, at the end of the text, closing brace included); any other
// value ends at the next ";". A NUL ends the text.
inline Attributes parseFreeTds(const QString &text)
{
    Attributes result;
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    const qsizetype n = nul < 0 ? text.size() : nul;
    qsizetype p = 0;
    while (p < n) {
        while (p < n && text.at(p) == u';')
            ++p;
        const qsizetype eq = text.indexOf(u'=', p);
        if (eq < 0 || eq >= n)
            break;
        while (p < eq && text.at(p) == u' ')
            ++p;
        const QString key = text.mid(p, eq - p);
        p = eq + 1;
        qsizetype end = -1;
        if (p < n && text.at(p) == u'{') {
            ++p;
            qsizetype search = p;
            while (true) {
                const qsizetype brace = text.indexOf(u'}', search);
                if (brace < 0 || brace >= n)
                    break;
                if (brace + 1 != n && text.at(brace + 1) == u';') {
                    end = brace;
                    break;
                }
                search = brace + 1;
            }
        } else {
            end = text.indexOf(u';', p);
            if (end >= n)
                end = -1;
        }
        if (end < 0)
            end = n;
        result.append({key, text.mid(p, end - p)});
        p = end;
        if (p >= n)
            break;
        if (text.at(p) == u'}')
            ++p;
        ++p;
    }
    return result;
}

// unixODBC 2.3.11, DriverManager/SQLDriverConnect.c, __get_attr (and the ODBC
// rule of Microsoft's drivers): blanks and ";" before a key skipped; the key
// runs to the next "="; a value starting with "{" runs to the first "}" not
// followed by another "}", each "}}" standing for "}"; any other value ends at
// the next ";". A NUL ends the text.
inline Attributes parseDoubledBraces(const QString &text)
{
    Attributes result;
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    const qsizetype n = nul < 0 ? text.size() : nul;
    qsizetype p = 0;
    while (true) {
        while (p < n && (QStringLiteral(" \t\n\v\f\r;").contains(text.at(p))))
            ++p;
        if (p >= n)
            break;
        const qsizetype eq = text.indexOf(u'=', p);
        if (eq < 0 || eq >= n)
            break;
        const QString key = text.mid(p, eq - p);
        p = eq + 1;
        QString value;
        if (p < n && text.at(p) == u'{') {
            ++p;
            while (p < n && (text.at(p) != u'}' || (p + 1 < n && text.at(p + 1) == u'}'))) {
                value += text.at(p);
                p += text.at(p) == u'}' ? 2 : 1;
            }
            if (p < n && text.at(p) == u'}')
                ++p;
        } else {
            while (p < n && text.at(p) != u';')
                value += text.at(p++);
        }
        result.append({key, value});
    }
    return result;
}

// What unixODBC 2.3.11 parses of a wide connection string
// (DriverManager/SQLDriverConnectW.c, __parse_connection_string_w, with
// unicode_to_ansi_copy given no connection, so no iconv): the low byte of each
// UTF-16 unit, up to the first unit whose low byte is 0. "л" (U+043B) reads as ";".
inline QString lowByteView(const QString &text)
{
    QString view;
    for (const QChar c : text) {
        const char16_t low = c.unicode() & 0xFF;
        if (low == 0)
            break;
        view += QChar(low);
    }
    return view;
}

// The attributes unixODBC finds in a wide connection string.
inline Attributes parseDriverManager(const QString &text)
{
    return parseDoubledBraces(lowByteView(text));
}

// The attributes unixODBC should find where the driver finds these: each value as its
// low bytes, the whole cut short where a low byte 0 ends what it reads.
inline Attributes driverManagerReading(const Attributes &attributes)
{
    Attributes seen;
    for (const auto &[key, value] : attributes) {
        QString view;
        for (const QChar c : value)
            view += QChar(char16_t(c.unicode() & 0xFF));
        const qsizetype nul = view.indexOf(QChar(u'\0'));
        seen.append({key, nul < 0 ? view : view.left(nul)});
        if (nul >= 0)
            break;
    }
    return seen;
}

enum class Kind { FreeTds, Microsoft };

inline QString firstValue(const QStringList &params, const QString &key)
{
    for (const QString &line : params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

inline bool yes(const QString &value)
{
    return value.trimmed().compare(u"yes", Qt::CaseInsensitive) == 0
        || value.trimmed().compare(u"true", Qt::CaseInsensitive) == 0;
}

// The attributes a DriverID=MSSQL list asks of the driver, or nothing when the
// list cannot be connected with (an unusable server or port; FreeTDS without a
// user name for SQL Server authentication). Whether a value can be written
// safely is not decided here.
inline std::optional<Attributes> intendedAttributes(const QStringList &params, Kind kind,
                                                    const QString &driverName)
{
    Attributes a;
    a.append({QStringLiteral("DRIVER"), driverName});
    QString server = firstValue(params, QStringLiteral("SERVER")).trimmed();
    if (server.startsWith(u'[') && server.endsWith(u']') && server.size() >= 2)
        server = server.mid(1, server.size() - 2).trimmed();
    const auto checkedPort = [](const QString &portText) -> QString {
        bool ok = !portText.isEmpty();
        for (const QChar c : portText)
            ok = ok && c.unicode() >= u'0' && c.unicode() <= u'9';
        QString digits = portText;
        while (digits.size() > 1 && digits.front() == u'0')
            digits.remove(0, 1);
        const qint64 number = ok && digits.size() < 12 ? digits.toLongLong() : 0;
        return number < 1 || number > 65535 ? QString() : QString::number(number);
    };
    QString host = server;
    QString port;
    if (server.contains(u',')) {
        host = server.section(u',', 0, 0).trimmed();
        port = checkedPort(server.section(u',', 1).trimmed());
        if (port.isEmpty())
            return std::nullopt;
    } else if (const QString portParam = firstValue(params, QStringLiteral("Port")).trimmed();
               !portParam.isEmpty()) {
        port = checkedPort(portParam);
        if (port.isEmpty())
            return std::nullopt;
    }
    const bool checked = !yes(firstValue(params, QStringLiteral("TrustServerCertificate")));
    if (kind == Kind::FreeTds) {
        if (host.isEmpty())
            return std::nullopt;
        if (checked) {
            if (port.isEmpty() && host.contains(u'\\'))
                return std::nullopt;   // the instance's port is looked up first
            a.append({QStringLiteral("Servername"), QStringLiteral("allocation-checker.invalid")});
            a.append({QStringLiteral("Port"), port.isEmpty() ? QStringLiteral("1433") : port});
        } else if (port.isEmpty()) {
            a.append({QStringLiteral("Server"), host});
            if (!host.contains(u'\\'))
                a.append({QStringLiteral("Port"), QStringLiteral("1433")});
        } else {
            a.append({QStringLiteral("Server"), host.section(u'\\', 0, 0)});
            a.append({QStringLiteral("Port"), port});
        }
        a.append({QStringLiteral("TDS_Version"), QStringLiteral("7.4")});
        a.append({QStringLiteral("ClientCharset"), QStringLiteral("UTF-8")});
        a.append({QStringLiteral("TextSize"), QStringLiteral("2147483647")});
        a.append({QStringLiteral("Encryption"), QStringLiteral("require")});
    } else {
        a.append({QStringLiteral("Server"), port.isEmpty() ? host : host + u',' + port});
        a.append({QStringLiteral("Encrypt"), QStringLiteral("yes")});
        a.append({QStringLiteral("TrustServerCertificate"),
                  checked ? QStringLiteral("no") : QStringLiteral("yes")});
    }
    if (yes(firstValue(params, QStringLiteral("OSAuthent")))) {
        a.append({QStringLiteral("Trusted_Connection"), QStringLiteral("Yes")});
    } else {
        const QString user = firstValue(params, QStringLiteral("User_Name"));
        const QString password = firstValue(params, QStringLiteral("Password"));
        if (kind == Kind::FreeTds && user.isEmpty())
            return std::nullopt;
        if (!user.isEmpty())
            a.append({QStringLiteral("UID"), user});
        if (!password.isEmpty())
            a.append({QStringLiteral("PWD"), password});
    }
    const QString app = firstValue(params, QStringLiteral("ApplicationName"));
    if (!app.isEmpty())
        a.append({QStringLiteral("APP"), app});
    const QString database = firstValue(params, QStringLiteral("DATABASE"));
    if (!database.isEmpty())
        a.append({QStringLiteral("Database"), database});
    if (yes(firstValue(params, QStringLiteral("MARS"))))
        a.append({QStringLiteral("MARS_Connection"), QStringLiteral("Yes")});
    return a;
}

inline bool anyLowByte(const QString &value, char ascii)
{
    for (const QChar c : value) {
        if ((c.unicode() & 0xFF) == char16_t(ascii))
            return true;
    }
    return false;
}

// Whether the value has a form that FreeTDS and unixODBC (reading the low bytes)
// both take for that one value: unbraced, with no unit that reads as ";" and none
// reading as "{" in front; or braced, with no unit that reads as "}".
inline bool commonSafe(const QString &value)
{
    if (value.contains(QChar(u'\0')))
        return false;
    const bool plain = !anyLowByte(value, ';')
                       && (value.isEmpty() || (value.front().unicode() & 0xFF) != u'{');
    return plain || !anyLowByte(value, '}');
}

// The same for Microsoft's drivers: braced with "}" doubled when only a real "}"
// reads as one, else unbraced as above without blanks at either end.
inline bool microsoftSafe(const QString &value)
{
    if (value.contains(QChar(u'\0')))
        return false;
    bool foreignBrace = false;
    for (const QChar c : value)
        foreignBrace = foreignBrace || ((c.unicode() & 0xFF) == u'}' && c != u'}');
    if (!foreignBrace || value.isEmpty())
        return true;
    return !anyLowByte(value, ';') && (value.front().unicode() & 0xFF) != u'{'
           && !value.front().isSpace() && !value.back().isSpace();
}

// Keys compared without regard to case, values exactly, order kept.
inline bool sameAttributes(const Attributes &actual, const Attributes &expected)
{
    if (actual.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        if (actual.at(i).first.compare(expected.at(i).first, Qt::CaseInsensitive) != 0
            || actual.at(i).second != expected.at(i).second) {
            return false;
        }
    }
    return true;
}

inline QString describe(const Attributes &attributes)
{
    QStringList parts;
    for (const auto &[key, value] : attributes)
        parts.append(key + QStringLiteral(" => <") + value + u'>');
    return parts.join(QStringLiteral(" | "));
}

} // namespace OdbcReference
