#pragma once

// Text measured as a terminal or a line printer shows it: in columns, not in UTF-16 units, so that
// the plain-text writers keep their lines within the paper whatever script a name is written in.

#include <QString>
#include <QStringView>

namespace report {

// Calls fn with each character of the text, a surrogate pair as one.
template <typename Fn> void forEachCodePoint(QStringView text, Fn fn)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            fn(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            fn(char32_t(c.unicode()));
        }
    }
}

// The columns a character takes on a terminal or a line printer: none for a combining mark or an
// invisible format character, two for the wide characters of East Asian scripts and the emoji,
// one otherwise.
int terminalColumns(char32_t c);
// The columns the whole text takes.
int terminalWidth(QStringView text);
// The longest start of the text that takes at most the given columns.
QString terminalLeft(const QString &text, int columns);
// The text cut to the given columns and padded with blanks on the right to exactly them.
QString terminalLeftJustified(const QString &text, int columns);
// The text cut to the given columns and padded with blanks on the left to exactly them.
QString terminalRightJustified(const QString &text, int columns);

} // namespace report
