/*
 * Formats the report's figures and dates as text and keeps exact decimal sums. Each number routine
 * takes the shortest decimal text that reads back as the double (std::to_chars) and rounds those
 * digits half away from zero as text, so rounding follows the decimal the double stands for and
 * not its binary value. The results are grouped for a page, written with a chosen point for a
 * file, or parsed back into a double. DecimalSum counts billionths in an __int128 and converts
 * back through decimal text. The text helpers replace control characters with kControlMark,
 * copying a string only once a character needs it.
 */
#include "report/Format.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

using namespace Qt::StringLiterals;

namespace report {

namespace {

// DecimalSum counts in units of 10^-kSumPlaces; add and value must use the same place count or
// totals shift by powers of ten.
constexpr int kSumPlaces = 9;

// The shortest decimal text that reads back as the same double, without sign or exponent, split
// into its integer and fraction digits.
void decimalDigits(double value, std::string &whole, std::string &fraction)
{
    // The longest fixed text of a finite double, a denormal near 5e-324 at about 326 characters,
    // fits; every caller passes only finite values.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    const std::string_view text(buffer, std::size_t(result.ptr - buffer));
    const std::size_t dot = text.find('.');
    whole.assign(text.substr(0, dot));
    // A text with no dot is a whole number, so the fraction comes back empty.
    fraction.assign(dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1));
}

// Rounds the digits half away from zero to the given decimals; the fraction comes back that long.
void roundDigits(std::string &whole, std::string &fraction, int decimals)
{
    const std::size_t keep = std::size_t(std::max(0, decimals));
    // Only the first dropped digit decides, which is exact because the digits are the shortest
    // text: 663.675 to two places reads fraction "675", sees '5' at index 2 and rounds "67" up to
    // "68".
    const bool up = fraction.size() > keep && fraction[keep] >= '5';
    // A shorter fraction is padded, so 2.5 at two decimals gives "50".
    fraction.resize(keep, '0');
    if (!up)
        return;
    // A carry runs left through both parts: 9.995 at two places turns "99" into "00", the whole
    // "9" into "0", then prepends 1 for 10,00.
    for (std::size_t i = fraction.size(); i-- > 0;) {
        if (fraction[i] != '9') {
            ++fraction[i];
            return;
        }
        fraction[i] = '0';
    }
    for (std::size_t i = whole.size(); i-- > 0;) {
        if (whole[i] != '9') {
            ++whole[i];
            return;
        }
        whole[i] = '0';
    }
    whole.insert(whole.begin(), '1');
}

bool hasNonZero(const std::string &digits)
{
    return digits.find_first_not_of('0') != std::string::npos;
}

} // namespace

QString formatNumber(double value, int decimals)
{
    if (std::isnan(value))
        return {};
    if (std::isinf(value))
        return value < 0 ? u"-inf"_s : u"inf"_s;
    std::string digits, fraction;
    decimalDigits(value, digits, fraction);
    roundDigits(digits, fraction, decimals);
    // A value that rounds to zero prints without a minus sign.
    const bool negative = value < 0 && (hasNonZero(digits) || hasNonZero(fraction));
    QString grouped;
    grouped.reserve(qsizetype(digits.size() + digits.size() / 3 + fraction.size() + 2));
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A dot goes before each digit with a multiple of three digits after it: "1234567" (n 7)
        // gets dots before index 1 and 4, giving 1.234.567.
        if (i > 0 && (n - i) % 3 == 0)
            grouped += u'.';
        grouped += QLatin1Char(digits[i]);
    }
    if (!fraction.empty())
        grouped += u',' + QString::fromLatin1(fraction.data(), qsizetype(fraction.size()));
    return negative ? u'-' + grouped : grouped;
}

namespace {

// Writes the scaled figure's digits with the point before the last decimals.
char *writeScaled(char *out, bool negative, std::uint64_t scaled, int decimals, char point)
{
    char reversed[24];
    int n = 0;
    do {
        reversed[n++] = char('0' + scaled % 10);
        scaled /= 10;
    } while (scaled != 0 || n <= decimals);
    if (negative)
        *out++ = '-';
    for (int i = n - 1; i >= 0; --i) {
        // With decimals 0 the point is never written.
        if (i == decimals - 1)
            *out++ = point;
        *out++ = reversed[i];
    }
    return out;
}

} // namespace

char *writeDecimal(char *buffer, double value, int decimals, char point)
{
    if (!std::isfinite(value))
        return buffer;
    // The clamp bounds the kept array below: the whole digits plus at most 30 decimals.
    const int keep = std::clamp(decimals, 0, 30);
    // Most figures lie far from a half at the last decimal kept: there the binary value rounds as
    // its shortest decimal text does, and the digits are written without that text. Within the
    // bound the scaled value is off by a few thousandths at most, well inside the margin.
    constexpr double kScales[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    constexpr double kFastBound = 0x1p43;
    constexpr double kHalfMargin = 1.0 / 64;
    // The fast path exists only for 0 to 9 decimals, the table's ten scales.
    if (keep < int(std::size(kScales))) {
        const double scaled = std::fabs(value) * kScales[keep];
        if (scaled < kFastBound) {
            const double whole = std::floor(scaled);
            const double rest = scaled - whole;
            // Near a half the binary product may sit on the wrong side: 663.675 × 100 is just
            // under 66367.5, so it falls to the digit path, which rounds the text "663.675" to
            // 663.68.
            if (std::fabs(rest - 0.5) > kHalfMargin) {
                const auto rounded = std::uint64_t(whole) + (rest > 0.5 ? 1 : 0);
                // A figure that rounds to zero loses its minus sign: -0.001 at two decimals writes
                // 0.00.
                return writeScaled(buffer, value < 0 && rounded != 0, rounded, keep, point);
            }
        }
    }
    char digits[kDecimalBufferSize];
    const auto result =
        std::to_chars(digits, digits + sizeof digits, std::fabs(value), std::chars_format::fixed);
    // If to_chars fails nothing is written and the returned end equals buffer.
    if (result.ec != std::errc())
        return buffer;
    char *end = result.ptr;
    char *dot = std::find(digits, end, '.');
    char *fraction = dot == end ? end : dot + 1;
    const int fractionSize = int(end - fraction);
    // The digits kept, whole part first, then rounded half away from zero.
    char kept[kDecimalBufferSize + 40];
    int n = 0;
    for (char *d = digits; d < dot; ++d)
        kept[n++] = *d;
    const int wholeSize = n;
    for (int i = 0; i < keep; ++i)
        kept[n++] = i < fractionSize ? fraction[i] : '0';
    bool carry = fractionSize > keep && fraction[keep] >= '5';
    for (int i = n - 1; carry && i >= 0; --i) {
        if (kept[i] == '9') {
            kept[i] = '0';
        } else {
            ++kept[i];
            carry = false;
        }
    }
    char *out = buffer;
    // A carry that survives past the first digit means every kept digit is now '0' but the figure
    // gained a leading 1, so it is not zero.
    bool nonZero = carry;
    for (int i = 0; i < n && !nonZero; ++i)
        nonZero = kept[i] != '0';
    if (value < 0 && nonZero)
        *out++ = '-';
    // 99.96 at one decimal keeps "999", carries through all three into "000", and is written as 1,
    // 00, point, 0: 100.0.
    if (carry)
        *out++ = '1';
    for (int i = 0; i < wholeSize; ++i)
        *out++ = kept[i];
    if (keep > 0) {
        *out++ = point;
        for (int i = wholeSize; i < n; ++i)
            *out++ = kept[i];
    }
    return out;
}

double roundDecimal(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    std::string digits, fraction;
    decimalDigits(value, digits, fraction);
    roundDigits(digits, fraction, decimals);
    // The rounded digits are parsed back, so the result is the double nearest the rounded decimal.
    const std::string text = (value < 0 ? "-" : "") + digits + '.' + fraction;
    double rounded = 0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return rounded;
}

void DecimalSum::add(double value)
{
    if (!std::isfinite(value) || value == 0)
        return;
    const double magnitude = std::fabs(value);
    // Below a million the product stays under 1e15, inside the range where doubles hold integers
    // exactly, so llround lands on the nearest billionth.
    if (magnitude < 1e6) {
        // Below a million, value x 1e9 stays within an eighth of the decimal's own billionths.
        m_units += Units(std::llround(value * 1e9));
        return;
    }
    // Figures of 1e20 and above go to the plain double part, added only in value().
    if (magnitude >= 1e20) {
        m_rest += value;
        return;
    }
    // Between those bounds the digits are read as text: at most 20 whole digits plus 9 places fit
    // in Units, e.g. 1234567.5 becomes 1234567500000000 billionths.
    std::string digits, fraction;
    decimalDigits(value, digits, fraction);
    roundDigits(digits, fraction, kSumPlaces);
    Units units = 0;
    for (const char c : digits + fraction)
        units = units * 10 + (c - '0');
    m_units += value < 0 ? -units : units;
}

void DecimalSum::add(const DecimalSum &other)
{
    m_units += other.m_units;
    m_rest += other.m_rest;
}

double DecimalSum::value() const
{
    // The nearest double to the exact decimal sum.
    Units magnitude = m_units < 0 ? -m_units : m_units;
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude > 0);
    // Padding keeps a digit before the point: 5 units becomes "0000000005", then "0.000000005".
    if (digits.size() <= std::size_t(kSumPlaces))
        digits.insert(digits.begin(), std::size_t(kSumPlaces) + 1 - digits.size(), '0');
    digits.insert(digits.end() - kSumPlaces, '.');
    if (m_units < 0)
        digits.insert(digits.begin(), '-');
    double sum = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), sum);
    return sum + m_rest;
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
    // Styles pick day "05" or "5"; month "03", "mar" or "3"; year "03", "2003" or none, so 5 March
    // 2003 with styles 0, 2, 3 gives "5.mar.2003".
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
    // Without a format to_chars picks the shorter of fixed and scientific, so 1e20 prints as
    // "1e+20".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString visibleText(const QString &text)
{
    const char16_t *data = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    qsizetype i = 0;
    // The scan stops at the first character that must change, a tab included; if none does, the
    // original string is returned without a copy.
    while (i < size && data[i] >= 0x20 && (data[i] < 0x7F || data[i] > 0x9F) &&
           !isBidiControl(data[i]))
        ++i;
    if (i == size)
        return text;
    QString out = text;
    for (; i < size; ++i) {
        const char16_t c = data[i];
        if (c == u'\t')
            out[i] = u' ';
        else if (isMarkedControl(c))
            out[i] = QChar(kControlMark);
    }
    return out;
}

QString withoutBidiControls(const QString &text)
{
    const char16_t *data = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    qsizetype i = 0;
    // Only the bidirectional controls are replaced here; other control characters pass through.
    while (i < size && !isBidiControl(data[i]))
        ++i;
    if (i == size)
        return text;
    QString out = text;
    for (; i < size; ++i)
        if (isBidiControl(data[i]))
            out[i] = QChar(kControlMark);
    return out;
}

QDate parseIsoDate(QStringView text)
{
    // Fields are read at fixed positions and the separators at 4 and 7 are not checked; a month or
    // day out of range, such as "2003-02-30", yields an invalid QDate.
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
