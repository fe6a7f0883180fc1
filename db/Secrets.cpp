#include "db/Secrets.h"

#include <QRegularExpression>

#include <algorithm>

namespace db {

namespace {

const QRegularExpression &passwordKey()
{
    // PWD, Password and Passwd in any case, as a key of its own (not the tail of "OldPWD").
    static const QRegularExpression key(
        QStringLiteral("(?<![A-Za-z0-9_])(PWD|PASSWORD|PASSWD)\\s*=[ \\t]*"),
        QRegularExpression::CaseInsensitiveOption);
    return key;
}

// Where a braced value that starts at `open` ends: after its closing brace, "}}" standing for a
// brace inside the value; the text's end when it is never closed.
qsizetype bracedEnd(const QString &text, qsizetype open)
{
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] != u'}')
            continue;
        if (i + 1 < text.size() && text[i + 1] == u'}') {
            ++i;
            continue;
        }
        return i + 1;
    }
    return text.size();
}

// The value a connection-string pair starting at `from` holds, braces taken off.
QString valueAt(const QString &text, qsizetype from, qsizetype *end)
{
    if (from < text.size() && text[from] == u'{') {
        *end = bracedEnd(text, from);
        const qsizetype close = *end - (text[*end - 1] == u'}' ? 1 : 0);
        return text.mid(from + 1, close - from - 1)
            .replace(QStringLiteral("}}"), QStringLiteral("}"));
    }
    const qsizetype semi = text.indexOf(u';', from);
    *end = semi < 0 ? text.size() : semi;
    return text.mid(from, *end - from).trimmed();
}

} // namespace

Secrets::Secrets(const QString &connectionString)
{
    // Every password pair counts, not only the first: drivers differ on which of two they use.
    const QRegularExpression &key = passwordKey();
    for (qsizetype pos = 0;;) {
        const QRegularExpressionMatch match = key.match(connectionString, pos);
        if (!match.hasMatch())
            break;
        qsizetype end = 0;
        const QString value = valueAt(connectionString, match.capturedEnd(), &end);
        if (!value.isEmpty() && !m_values.contains(value))
            m_values << value;
        pos = std::max(end, match.capturedEnd());
    }
    std::sort(m_values.begin(), m_values.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
}

QString Secrets::removedFrom(const QString &text) const
{
    const QRegularExpression &key = passwordKey();
    QString out;
    qsizetype pos = 0;
    for (;;) {
        const QRegularExpressionMatch match = key.match(text, pos);
        if (!match.hasMatch())
            break;
        out += QStringView(text).mid(pos, match.capturedStart() - pos);
        out += match.captured(1) + QStringLiteral("=***");
        const qsizetype from = match.capturedEnd();
        qsizetype end = -1;
        if (from < text.size() && text[from] == u'{') {
            end = bracedEnd(text, from);
        } else {
            // One of the string's own values, which may hold a ';' once its braces are gone.
            for (const QString &value : m_values) {
                if (QStringView(text).mid(from).startsWith(value)) {
                    end = from + value.size();
                    break;
                }
            }
            // Any other value runs to the next separator, or to the end of the text.
            if (end < 0) {
                const qsizetype semi = text.indexOf(u';', from);
                end = semi < 0 ? text.size() : semi;
            }
        }
        pos = end;
    }
    out += QStringView(text).mid(pos);
    return out;
}

QString withoutSecrets(const QString &connectionString)
{
    return Secrets(connectionString).removedFrom(connectionString);
}

} // namespace db
