/*
 * Loads the whole result of a statement into memory and serves it through a cursor and a filtered
 * view of row indexes. open runs either the given SQL or a SELECT over a bare table name, copies
 * the field names and every row, then fills m_visible with each row index in order. setFilter
 * rebuilds m_visible with only the rows whose field matches a Like pattern, and clearFilter
 * restores the full order. value, moveNext and eof walk m_current over m_visible, while
 * visibleValue gives the grid random access to the same view. open, setFilter and clearFilter each
 * put the cursor back on the first visible record.
 */
#include "db/Recordset.h"

#include "db/Connection.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace db {

namespace {

// A bare table name: no blank outside brackets and not a statement.
bool isTableName(const QString &source)
{
    // "[Curs Valutar]" counts as a table name because its blank is inside brackets, while "Curs
    // Valutar", "f(1)" or "x;" do not.
    const QString text = source.trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1String("select"), Qt::CaseInsensitive))
        return false;
    // A stray ']' keeps depth at zero instead of going negative, so a later blank is still seen as
    // outside brackets.
    int depth = 0;
    for (QChar c : text) {
        if (c == u'[')
            ++depth;
        else if (c == u']')
            depth = std::max(0, depth - 1);
        else if (depth == 0 && (c.isSpace() || c == u'(' || c == u';'))
            return false;
    }
    return true;
}

// A Like pattern with '%' as its only wildcard, compared without regard to case; split once,
// since the grid's type-ahead runs it over every row at each key.
class LikePattern
{
public:
    // "ab%cd%ef" splits into three parts. A pattern without '%' is one part compared whole. "ab%"
    // is two parts with an empty tail, so only the prefix is checked. An empty pattern matches
    // only empty text.
    explicit LikePattern(const QString &pattern)
        : m_parts(pattern.split(u'%')), m_exact(m_parts.size() == 1),
          m_prefixOnly(m_parts.size() == 2 && m_parts[1].isEmpty())
    {}

    bool matches(QStringView text) const
    {
        if (m_exact)
            return text.compare(m_parts[0], Qt::CaseInsensitive) == 0;
        if (!text.startsWith(m_parts[0], Qt::CaseInsensitive))
            return false;
        if (m_prefixOnly)
            return true;
        // Middle parts are found in order, each at its leftmost place after the previous one.
        // Empty ones, which come from "%%", are skipped.
        qsizetype pos = m_parts[0].size();
        const qsizetype last = m_parts.size() - 1;
        for (qsizetype i = 1; i < last; ++i) {
            if (m_parts[i].isEmpty())
                continue;
            const qsizetype found = text.indexOf(m_parts[i], pos, Qt::CaseInsensitive);
            if (found < 0)
                return false;
            pos = found + m_parts[i].size();
        }
        const QString &tail = m_parts[last];
        // The size check keeps the tail from overlapping text already matched: "ab%b" against "ab"
        // leaves 0 characters after pos, so it fails even though "ab" ends with "b".
        return tail.isEmpty() ||
               (text.size() - pos >= tail.size() && text.endsWith(tail, Qt::CaseInsensitive));
    }

private:
    QStringList m_parts;
    bool m_exact;
    bool m_prefixOnly;
};

} // namespace

void Recordset::open(const QString &source, Connection &connection)
{
    // Clearing first means a failed open leaves the recordset closed and empty.
    close();
    const QString statement =
        isTableName(source) ? QStringLiteral("SELECT * FROM ") + source.trimmed() : source;
    const std::unique_ptr<QSqlQuery> query = connection.run(statement);
    const QSqlRecord record = query->record();
    for (int i = 0; i < record.count(); ++i)
        m_names.append(record.fieldName(i));
    const int columns = record.count();
    while (query->next()) {
        std::vector<QVariant> row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.push_back(query->value(i));
        m_rows.push_back(std::move(row));
    }
    // A statement can fail after its first rows (a division by zero further on): no rows then.
    if (query->lastError().isValid()) {
        m_names.clear();
        m_rows.clear();
        throw connection.statementError(query->lastError());
    }
    // Until a filter is set, every row is visible in its read order.
    m_visible.resize(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_visible[i] = int(i);
    m_open = true;
    m_current = 0;
}

void Recordset::close()
{
    m_open = false;
    m_names.clear();
    m_rows.clear();
    m_visible.clear();
    m_filtered = false;
    m_current = 0;
}

QString Recordset::fieldName(int position) const
{
    if (position < 0 || position >= fieldCount())
        throw Error(kErrInvalidArgument, QStringLiteral("Campul %1 nu exista.").arg(position));
    return m_names[position];
}

QVariant Recordset::value(int position) const
{
    if (!m_open)
        throw Error(kErrClosed, QStringLiteral("Setul de inregistrari este inchis."));
    if (eof())
        throw Error(kErrNoCurrentRecord, QStringLiteral("Nu exista o inregistrare curenta."));
    if (position < 0 || position >= fieldCount())
        throw Error(kErrInvalidArgument, QStringLiteral("Campul %1 nu exista.").arg(position));
    // m_current indexes the filtered view, which in turn indexes m_rows.
    return m_rows[m_visible[m_current]][position];
}

bool Recordset::bof() const
{
    // True only when no record is visible, whether the result was empty or the filter let nothing
    // through.
    return m_visible.empty();
}

bool Recordset::eof() const
{
    return m_current >= int(m_visible.size());
}

void Recordset::moveFirst()
{
    m_current = 0;
}

void Recordset::moveNext()
{
    // Throwing at EOF keeps m_current from going past m_visible.size().
    if (eof())
        throw Error(kErrNoCurrentRecord, QStringLiteral("Nu exista o inregistrare curenta."));
    ++m_current;
}

int Recordset::recordCount() const
{
    return int(m_visible.size());
}

void Recordset::setFilter(const QString &criteria)
{
    // Group 1 is a bracketed column name, group 2 is a plain identifier, and group 3 is the quoted
    // pattern, where a quote inside it is written twice.
    static const QRegularExpression form(
        QStringLiteral(
            "^\\s*(?:\\[([^\\]]+)\\]|([A-Za-z_][A-Za-z0-9_]*))\\s+like\\s+'((?:[^']|'')*)'\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(criteria);
    if (!match.hasMatch())
        throw Error(kErrInvalidArgument, QStringLiteral("Filtrul nu este valid: %1").arg(criteria));
    const QString column = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
    // An exact-case name wins; otherwise the first name equal without regard to case is used, so
    // "pret" finds "Pret".
    const int position = int(m_names.indexOf(column));
    int found = -1;
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(column, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    if (position < 0 && found < 0)
        throw Error(kErrInvalidArgument, QStringLiteral("Coloana %1 nu exista.").arg(column));
    const int field = position >= 0 ? position : found;
    QString pattern = match.captured(3);
    pattern.replace(QStringLiteral("''"), QStringLiteral("'"));

    const LikePattern like(pattern);
    m_visible.clear();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const QVariant &v = m_rows[i][field];
        // A NULL field never passes, not even the pattern "%".
        if (v.isNull())
            continue;
        // A stored QString is read in place rather than converted through toString for each row.
        const bool matched = v.typeId() == QMetaType::QString
                                 ? like.matches(*static_cast<const QString *>(v.constData()))
                                 : like.matches(v.toString());
        if (matched)
            m_visible.push_back(int(i));
    }
    m_filtered = true;
    m_current = 0;
}

void Recordset::clearFilter()
{
    m_visible.resize(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_visible[i] = int(i);
    m_filtered = false;
    m_current = 0;
}

QVariant Recordset::visibleValue(int record, int position) const
{
    // Out-of-range requests give an invalid QVariant instead of throwing, since views may ask for
    // any index.
    if (record < 0 || record >= int(m_visible.size()) || position < 0 || position >= fieldCount())
        return {};
    return m_rows[m_visible[record]][position];
}

} // namespace db
