/*
 * CodePage builds a reverse table from UTF-16 units to the high bytes 0x80–0xFF of a Windows code
 * page through iconv. encode uses that table to turn text into bytes, and narrowed replaces every
 * character that holds rejects with '?'. convertLiterals walks SQL text and copies bracketed or
 * double-quoted names and comments unchanged. It narrows only plain single-quoted literals and
 * leaves N'…' literals whole. collation gives five fixed bytes for code pages 1252 and 1250.
 */
#include "CodePage.h"

#include <iconv.h>

#include <stdexcept>
#include <string>

namespace tds {

CodePage::CodePage(int number) : m_number(number)
{
    // iconv knows the page as "CP" plus its number, so 1250 becomes "CP1250"; a name iconv does
    // not know throws.
    const std::string name = "CP" + std::to_string(number);
    iconv_t cd = iconv_open("UTF-16LE", name.c_str());
    if (cd == iconv_t(-1))
        throw std::runtime_error("unknown code page " + name);
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        char in = char(byte);
        char16_t out[2] = {};
        char *inPtr = &in;
        char *outPtr = reinterpret_cast<char *>(out);
        size_t inLeft = 1, outLeft = sizeof out;
        // Resets the conversion state before each byte so a failed byte cannot affect the next
        // one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Keeps a byte only when it converted to exactly one UTF-16 unit (2 of the 4 output bytes
        // left); bytes the page leaves undefined are skipped, and if two bytes give the same unit,
        // emplace keeps the first.
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && outLeft == 2)
            m_toByte.emplace(out[0], static_cast<unsigned char>(byte));
    }
    iconv_close(cd);
}

QByteArray CodePage::encode(const QString &text) const
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Units below 0x80 become the same byte; any other unit missing from the table becomes
        // '?'.
        if (u < 0x80) {
            bytes.append(char(u));
            continue;
        }
        const auto it = m_toByte.find(u);
        bytes.append(it == m_toByte.end() ? '?' : char(it->second));
    }
    return bytes;
}

QString CodePage::narrowed(const QString &text) const
{
    QString result = text;
    for (QChar &c : result)
        if (!holds(c.unicode()))
            c = u'?';
    return result;
}

std::array<unsigned char, 5> CodePage::collation() const
{
    // SQL_Latin1_General_CP1_CI_AS names code page 1252 by its sort id; other code pages are
    // named by a Windows locale of theirs, case-insensitive (Romanian for 1250).
    if (m_number == 1252)
        return {0x09, 0x04, 0xD0, 0x00, 0x34};
    if (m_number == 1250)
        return {0x18, 0x04, 0xD0, 0x00, 0x00};
    // Any code page other than 1252 or 1250 throws here.
    throw std::runtime_error("no collation known for code page " + std::to_string(m_number));
}

QString convertLiterals(const QString &sql, const CodePage &codePage)
{
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    auto identifierChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'@'; };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // A doubled closing character is an escaped one, so [a]]b] is copied as one name.
        if (c == u'[' || c == u'"') {
            const QChar close = c == u'[' ? u']' : u'"';
            qsizetype end = i + 1;
            while (end < n) {
                if (sql[end] == close) {
                    if (end + 1 < n && sql[end + 1] == close) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            // An unterminated name, comment or literal runs to the end of the text.
            end = std::min(end + 1, n);
            out += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const qsizetype eol = sql.indexOf(u'\n', i);
            const qsizetype end = eol < 0 ? n : eol;
            out += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype close = sql.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype end = close < 0 ? n : close + 2;
            out += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == u'\'') {
            // N'…' when an N stands right before the quote and is not the end of a longer name.
            const bool unicode = !out.isEmpty() && (out.back() == u'N' || out.back() == u'n') &&
                                 (out.size() == 1 || !identifierChar(out[out.size() - 2]));
            // The N already copied is removed, so N'é' comes out as 'é' with its text left
            // unnarrowed.
            if (unicode)
                out.chop(1);
            qsizetype end = i + 1;
            while (end < n) {
                if (sql[end] == u'\'') {
                    if (end + 1 < n && sql[end + 1] == u'\'') {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            end = std::min(end + 1, n);
            const QString literal = sql.mid(i, end - i);
            // The literal includes its quotes, which narrowed keeps since they are ASCII.
            out += unicode ? literal : codePage.narrowed(literal);
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace tds
