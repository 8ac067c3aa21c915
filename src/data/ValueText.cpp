#include "data/ValueText.h"

#include <cmath>

namespace ValueText {

QString decimal(QByteArrayView driverText)
{
    QString text = QString::fromLatin1(driverText).trimmed();
    const qsizetype digits = text.startsWith(u'-') || text.startsWith(u'+') ? 1 : 0;
    if (text.mid(digits).startsWith(u'.'))
        text.insert(digits, u'0');
    return text;
}

QString amount(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == 0.0)
        return QStringLiteral("0");
    const int magnitude = int(std::floor(std::log10(std::fabs(value))));
    const int decimals = std::max(0, 14 - magnitude);
    QString text = QString::number(value, 'f', decimals);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    if (text == u"-0")
        return QStringLiteral("0");
    return text;
}

QString grouped(const QString &plain)
{
    const qsizetype sign = plain.startsWith(u'-') ? 1 : 0;
    const qsizetype point = plain.indexOf(u'.');
    QString whole = plain.left(point < 0 ? plain.size() : point);
    for (qsizetype at = whole.size() - 3; at > sign; at -= 3)
        whole.insert(at, u',');
    return whole + (point < 0 ? QString() : plain.mid(point));
}

QString figure(const QString &plain)
{
    if (plain.isEmpty())
        return {};
    QString text = plain;
    qsizetype point = text.indexOf(u'.');
    if (point < 0) {
        point = text.size();
        text += u'.';
    }
    while (text.size() - point - 1 > 2 && text.endsWith(u'0'))
        text.chop(1);
    while (text.size() - point - 1 < 2)
        text += u'0';
    return grouped(text);
}

QString count(qint64 number)
{
    return grouped(QString::number(number));
}

} // namespace ValueText
