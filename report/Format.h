#pragma once

#include <QDate>
#include <QString>

namespace report {

// A number as Romanian accounts print it: dot between thousands, comma before decimals (1.234,56),
// rounded half away from zero on the decimal value the double stands for (663.675 -> 663,68).
QString formatNumber(double value, int decimals);
// The decimal value of a double rounded half away from zero to the given decimals.
double roundDecimal(double value, int decimals);

// The same rounding written without thousands separators and with the given decimal point
// ("-1234,5" for -1234.5 with one decimal), for files a program or a spreadsheet reads back.
// Returns the end of the text written into buffer, which holds kDecimalBufferSize characters.
inline constexpr int kDecimalBufferSize = 400;
char *writeDecimal(char *buffer, double value, int decimals, char point);

// A sum of figures kept exactly as the decimals they stand for (to nine places), so that the
// order in which rows are added never changes a printed total.
class DecimalSum
{
public:
    void add(double value);
    void add(const DecimalSum &other);
    double value() const;
    bool isZero() const { return m_units == 0 && m_rest == 0; }

private:
    __extension__ typedef __int128 Units;
    Units m_units = 0; // in billionths
    double m_rest = 0; // figures too large for the exact part, never seen in a sales ledger
};
// A date as day, month and year (31.05.2003).
QString formatDate(const QDate &date);
// A date by the field's three display settings: day, month and year styles.
QString formatDate(const QDate &date, int dayStyle, int monthStyle, int yearStyle);
// The shortest text that reads back as the same double, with a dot as decimal separator.
QString plainNumber(double value);
// Parses the date at the start of a database text ("2003-05-31" or "2003-05-31 00:00:00").
QDate parseIsoDate(QStringView text);

// The mark that stands for a character a format cannot show or hold: a control character in a
// name must not move a terminal's cursor or split a printed line.
inline constexpr char16_t kControlMark = u'\uFFFD';
// True for the bidirectional embeddings, overrides and isolates, which would turn the figures
// after a name around on a line that a viewer lays out right to left.
constexpr bool isBidiControl(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}
// True for the control characters that are shown as kControlMark: C0 but the tab, DEL, C1 and the
// bidirectional controls.
constexpr bool isMarkedControl(char32_t c)
{
    return (c < 0x20 && c != U'\t') || (c >= 0x7F && c <= 0x9F) || isBidiControl(c);
}
// Database text as a page shows it: every control character as kControlMark, a tab as a blank.
QString visibleText(const QString &text);
// Database text as a file of fields holds it: the bidirectional controls as kControlMark, so that
// none reorders the fields after it; everything else as it is.
QString withoutBidiControls(const QString &text);

} // namespace report
