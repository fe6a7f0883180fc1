#pragma once

#include <QString>

namespace db {

// True when the text holds a character outside ASCII: SQL Server converts a plain '...' literal to
// the code page of the database's collation, where such a letter (ă, ș, ț) may turn into '?'.
inline bool needsUnicodeLiteral(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7f)
            return true;
    return false;
}

// A text as a T-SQL literal: between single quotes, each quote doubled, and written N'...' when it
// holds a character outside ASCII so that it reaches the server as typed.
inline QString textLiteral(const QString &text)
{
    QString literal;
    literal.reserve(text.size() + 3);
    if (needsUnicodeLiteral(text))
        literal += u'N';
    literal += u'\'';
    for (QChar c : text) {
        literal += c;
        if (c == u'\'')
            literal += c;
    }
    literal += u'\'';
    return literal;
}

} // namespace db
