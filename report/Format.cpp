#include "report/Format.h"

#include <QStringList>

#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace report {

QString formatNumber(double value, int decimals)
{
    if (std::isnan(value))
        return {};
    QString digits = QString::number(std::fabs(value), 'f', decimals);
    // A value that rounds to zero prints without a minus sign.
    bool negative = false;
    if (value < 0)
        for (const QChar c : digits)
            negative = negative || (c >= u'1' && c <= u'9');
    QString fraction;
    const qsizetype dot = digits.indexOf(u'.');
    if (dot >= 0) {
        fraction = digits.mid(dot + 1);
        digits.truncate(dot);
    }
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3 + fraction.size() + 2);
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            grouped += u'.';
        grouped += digits.at(i);
    }
    if (!fraction.isEmpty())
        grouped += u',' + fraction;
    return negative ? u'-' + grouped : grouped;
}

QString formatDate(const QDate &date)
{
    return date.isValid() ? date.toString(u"dd.MM.yyyy"_s) : QString();
}

QString formatDate(const QDate &date, int dayStyle, int monthStyle, int yearStyle)
{
    if (!date.isValid())
        return {};
    static const char *const months[] = {"ian", "feb", "mar", "apr", "mai", "iun",
                                         "iul", "aug", "sep", "oct", "noi", "dec"};
    QStringList parts;
    parts << (dayStyle == 1 ? date.toString(u"dd"_s) : QString::number(date.day()));
    switch (monthStyle) {
    case 1:
        parts << date.toString(u"MM"_s);
        break;
    case 2:
        parts << QString::fromLatin1(months[date.month() - 1]);
        break;
    default:
        parts << QString::number(date.month());
        break;
    }
    if (yearStyle == 1 || yearStyle == 2)
        parts << date.toString(u"yy"_s);
    else if (yearStyle == 3)
        parts << date.toString(u"yyyy"_s);
    return parts.join(u'.');
}

QString plainNumber(double value)
{
    if (std::isnan(value))
        return {};
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QDate parseIsoDate(QStringView text)
{
    if (text.size() < 10)
        return {};
    auto digits = [&](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    if (y < 0 || m < 0 || d < 0)
        return {};
    return QDate(y, m, d);
}

} // namespace report
