/*
 * Measures and cuts text in terminal columns: each code point, with surrogate pairs joined, counts
 * 0, 1 or 2 columns. Cutting keeps whole code points up to the limit, and justifying cuts first,
 * then pads with blanks.
 */
#include "report/TerminalText.h"

#include <algorithm>

namespace report {

int terminalColumns(char32_t c)
{
    // Below U+0300 every code point takes one column, control characters included, with no
    // category lookup.
    if (c < 0x300)
        return 1;
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
        category == QChar::Other_Format)
        return 0;
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
                      (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
                      (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                      (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

int terminalWidth(QStringView text)
{
    int width = 0;
    forEachCodePoint(text, [&](char32_t c) { width += terminalColumns(c); });
    return width;
}

QString terminalLeft(const QString &text, int columns)
{
    int width = 0;
    qsizetype end = 0;
    bool full = false;
    forEachCodePoint(text, [&](char32_t c) {
        if (full)
            return;
        const int w = terminalColumns(c);
        // A zero-width character still fits at the limit; once any character overflows, nothing
        // after it is taken.
        if (width + w > columns) {
            full = true;
            return;
        }
        width += w;
        // end counts UTF-16 units, so a character above U+FFFF advances it by two; "ab中" at 3
        // columns stops before 中 (4 > 3) and returns "ab".
        end += c > 0xFFFF ? 2 : 1;
    });
    return text.left(end);
}

QString terminalLeftJustified(const QString &text, int columns)
{
    const QString cut = terminalLeft(text, columns);
    // "ab中" at 3 columns becomes "ab" plus one blank; std::max keeps the padding from going
    // negative.
    return cut + QString(std::max(0, columns - terminalWidth(cut)), u' ');
}

QString terminalRightJustified(const QString &text, int columns)
{
    const QString cut = terminalLeft(text, columns);
    return QString(std::max(0, columns - terminalWidth(cut)), u' ') + cut;
}

} // namespace report
