#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <unordered_map>

namespace tds {

// A single-byte Windows code page (1252, 1250, ...), read from the system's iconv tables.
class CodePage
{
public:
    // Throws std::runtime_error when the system knows no such code page.
    explicit CodePage(int number);

    int number() const { return m_number; }
    bool holds(char16_t c) const { return c < 0x80 || m_toByte.count(c) != 0; }
    unsigned char byteOf(char16_t c) const
    {
        if (c < 0x80)
            return static_cast<unsigned char>(c);
        const auto it = m_toByte.find(c);
        return it == m_toByte.end() ? '?' : it->second;
    }
    // A character the code page lacks becomes '?', as the server stores it.
    QByteArray encode(const QString &text) const;
    // The text as the code page keeps it: every character it lacks replaced by '?'.
    QString narrowed(const QString &text) const;
    // The five collation bytes of the server's default collation for this code page.
    std::array<unsigned char, 5> collation() const;

private:
    int m_number;
    std::unordered_map<char16_t, unsigned char> m_toByte;
};

// A T-SQL batch as the server reads it: a plain '…' literal is converted through the code page
// (characters it lacks become '?'), an N'…' literal keeps its text and loses its prefix, which
// SQLite does not know. Names in brackets and quotes, and comments, are left as they are.
QString convertLiterals(const QString &sql, const CodePage &codePage);

} // namespace tds
