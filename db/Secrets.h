#pragma once

#include <QString>
#include <QStringList>

namespace db {

// The secret parts of a connection string (a password under any of its keys), kept to take them out
// of any text a driver hands back: the whole string echoed, or one of its pairs. Only the value
// after a password key is removed, never the password's text wherever it happens to occur, since a
// message with every "able" or "x" starred would spell the password out to whoever reads it.
class Secrets
{
public:
    Secrets() = default;
    explicit Secrets(const QString &connectionString);

    QString removedFrom(const QString &text) const;

private:
    // The string's password values, longest first, for a braced value with ';' echoed unbraced.
    QStringList m_values;
};

// A connection string with every password value replaced by "***".
QString withoutSecrets(const QString &connectionString);

} // namespace db
