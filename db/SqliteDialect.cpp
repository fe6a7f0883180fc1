/*
 * Rewrites T-SQL statement text so that SQLite can run it, and turns SQLite errors into SQL
 * Server-style errors. translateToSqlite first cuts the text into tokens that cover it without
 * gaps. It then links each token to its neighbours and each parenthesis or CASE to its partner.
 * Next it decides which '+' signs join strings, which become "||", and which divisions must go
 * through the checked divide function. Finally it writes the tokens back out, dropping WITH
 * (NOLOCK) hints and N prefixes and requoting bracketed names that hold "]]". engineError and
 * sqliteError map messages, and configureSqlite sets process-wide options once.
 */
#include "db/SqliteDialect.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QRegularExpression>

#include <cmath>
#include <vector>

namespace db {

namespace {

// Bracketed covers both [..] and "..." names. Single characters such as '*', '/', '-' and ',' are
// Other.
enum class Kind { Space, Comment, String, Bracketed, Word, Number, Plus, Open, Close, Dot, Other };

// begin and end are a half-open range in the source text. Consecutive tokens touch, so writing
// each token's text back rebuilds the input exactly.
struct Token
{
    Kind kind;
    qsizetype begin;
    qsizetype end;
};

bool isWordChar(QChar c)
{
    // '@', '#' and '$' keep variables and temporary table names as one word.
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}

// Each pass of the loop takes at least one character, so the loop ends. A literal, name or block
// comment that is never closed runs to the end of the text.
std::vector<Token> tokenize(const QString &s)
{
    std::vector<Token> tokens;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        const QChar c = s[i];
        Kind kind = Kind::Other;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            kind = Kind::Space;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            // The newline is left for the following Space token.
            while (i < n && s[i] != u'\n')
                ++i;
            kind = Kind::Comment;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype close = s.indexOf(QStringLiteral("*/"), i + 2);
            i = close < 0 ? n : close + 2;
            kind = Kind::Comment;
        } else if (c == u'\'' || ((c == u'N' || c == u'n') && i + 1 < n && s[i + 1] == u'\'')) {
            // A quote inside a literal is written twice; the literal ends at a lone quote.
            i += (c == u'\'') ? 1 : 2;
            while (i < n) {
                if (s[i] == u'\'') {
                    if (i + 1 < n && s[i + 1] == u'\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            kind = Kind::String;
        } else if (c == u'[') {
            ++i;
            while (i < n) {
                if (s[i] == u']') {
                    if (i + 1 < n && s[i + 1] == u']') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            kind = Kind::Bracketed;
        } else if (c == u'"') {
            // A double-quoted name ends at the next double quote.
            ++i;
            while (i < n && s[i] != u'"')
                ++i;
            i = std::min(n, i + 1);
            kind = Kind::Bracketed;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            // Letters and dots are taken as well, so forms like "1.5" or "1e5" stay one Number
            // token. ".5" also starts a number.
            while (i < n && (s[i].isLetterOrNumber() || s[i] == u'.'))
                ++i;
            kind = Kind::Number;
        } else if (isWordChar(c)) {
            while (i < n && isWordChar(s[i]))
                ++i;
            kind = Kind::Word;
        } else {
            // Every other character is a token of its own.
            ++i;
            kind = c == u'+'   ? Kind::Plus
                   : c == u'(' ? Kind::Open
                   : c == u')' ? Kind::Close
                   : c == u'.' ? Kind::Dot
                               : Kind::Other;
        }
        tokens.push_back({kind, start, i});
    }
    return tokens;
}

bool isKeyword(const QString &s, const Token &t)
{
    // Words outside this list, function names included, are treated as names and operands.
    static const char *const kKeywords[] = {
        "select", "from",  "where", "and",   "or",   "not",     "on",     "as",    "case", "when",
        "then",   "else",  "end",   "in",    "like", "between", "is",     "null",  "join", "inner",
        "left",   "right", "outer", "group", "by",   "order",   "having", "union", "all",  "with"};
    const QStringView word = QStringView(s).mid(t.begin, t.end - t.begin);
    for (const char *k : kKeywords)
        if (word.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// One operand of '+': a literal, a number, a dotted name or a call, possibly parenthesised.
struct Operand
{
    bool found = false;
    bool isString = false;
};

// The operand is looked for past blanks and comments. Only a string literal sets isString. A
// closing parenthesis, name or number is an operand of unknown type, and a keyword means there is
// no left operand.
Operand operandBefore(const QString &s, const std::vector<Token> &t, int plus)
{
    int i = plus - 1;
    while (i >= 0 && (t[i].kind == Kind::Space || t[i].kind == Kind::Comment))
        --i;
    if (i < 0)
        return {};
    if (t[i].kind == Kind::String)
        return {true, true};
    if (t[i].kind == Kind::Close || t[i].kind == Kind::Bracketed || t[i].kind == Kind::Word ||
        t[i].kind == Kind::Number) {
        if (t[i].kind == Kind::Word && isKeyword(s, t[i]))
            return {};
        return {true, false};
    }
    return {};
}

Operand operandAfter(const QString &s, const std::vector<Token> &t, int plus)
{
    int i = plus + 1;
    const int n = int(t.size());
    while (i < n && (t[i].kind == Kind::Space || t[i].kind == Kind::Comment))
        ++i;
    if (i >= n)
        return {};
    if (t[i].kind == Kind::String)
        return {true, true};
    if (t[i].kind == Kind::Open || t[i].kind == Kind::Bracketed || t[i].kind == Kind::Word ||
        t[i].kind == Kind::Number) {
        if (t[i].kind == Kind::Word && isKeyword(s, t[i]))
            return {};
        return {true, false};
    }
    return {};
}

// Only blanks may separate the parts of "WITH ( NOLOCK )". On a match, *last is set to the closing
// parenthesis, so the caller skips the whole hint.
bool isWithNolock(const QString &s, const std::vector<Token> &t, int i, int *last)
{
    auto word = [&](int k, const char *w) {
        return k < int(t.size()) && t[k].kind == Kind::Word &&
               QStringView(s)
                       .mid(t[k].begin, t[k].end - t[k].begin)
                       .compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    auto skip = [&](int k) {
        while (k < int(t.size()) && t[k].kind == Kind::Space)
            ++k;
        return k;
    };
    if (!word(i, "with"))
        return false;
    int k = skip(i + 1);
    if (k >= int(t.size()) || t[k].kind != Kind::Open)
        return false;
    k = skip(k + 1);
    if (!word(k, "nolock"))
        return false;
    k = skip(k + 1);
    if (k >= int(t.size()) || t[k].kind != Kind::Close)
        return false;
    *last = k;
    return true;
}

} // namespace

QString translateToSqlite(const QString &tsql)
{
    // Example: "SELECT [a]]b] + 'x' FROM t WITH (NOLOCK)" becomes "SELECT \"a]b\" || 'x' FROM t ",
    // with the hint removed and the blank before it kept.
    const std::vector<Token> tokens = tokenize(tsql);
    const int n = int(tokens.size());
    auto textOf = [&](int i) {
        return QStringView(tsql).mid(tokens[i].begin, tokens[i].end - tokens[i].begin);
    };
    auto is = [&](int i, const char *word) {
        return i >= 0 && tokens[i].kind == Kind::Word &&
               textOf(i).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    auto isChar = [&](int i, char16_t c) {
        return i >= 0 && tokens[i].kind == Kind::Other && tsql[tokens[i].begin] == c;
    };
    auto isName = [&](int i) {
        return i >= 0 && (tokens[i].kind == Kind::Bracketed ||
                          (tokens[i].kind == Kind::Word && !isKeyword(tsql, tokens[i])));
    };

    // Neighbours that are neither blanks nor comments, and the partner of each parenthesis and
    // of each CASE and END: every later step looks things up instead of scanning, so the work
    // stays linear in the statement's length.
    std::vector<int> previous(tokens.size(), -1), next(tokens.size(), -1), match(tokens.size(), -1);
    for (int i = 0, last = -1; i < n; ++i) {
        previous[i] = last;
        if (tokens[i].kind != Kind::Space && tokens[i].kind != Kind::Comment)
            last = i;
    }
    for (int i = n - 1, last = -1; i >= 0; --i) {
        next[i] = last;
        if (tokens[i].kind != Kind::Space && tokens[i].kind != Kind::Comment)
            last = i;
    }
    {
        // Parentheses and CASE/END use separate stacks, so a CASE inside parentheses pairs
        // correctly. A closer that has nothing open is left with match -1.
        std::vector<int> opens, cases;
        for (int i = 0; i < n; ++i) {
            std::vector<int> *stack = nullptr;
            if (tokens[i].kind == Kind::Open || is(i, "case")) {
                (tokens[i].kind == Kind::Open ? opens : cases).push_back(i);
                continue;
            }
            if (tokens[i].kind == Kind::Close)
                stack = &opens;
            else if (is(i, "end"))
                stack = &cases;
            if (stack && !stack->empty()) {
                match[i] = stack->back();
                match[stack->back()] = i;
                stack->pop_back();
            }
        }
    }

    // A '+' is a concatenation when an operand is a string literal, a parenthesised
    // concatenation, or when it is chained to another concatenation. The chains (pluses at one
    // depth, ended by a comma, an operator or a keyword) and the groups read as operands are
    // links along which a concatenation spreads.
    std::vector<int> nextPlus(tokens.size(), -1), previousPlus(tokens.size(), -1);
    std::vector<int> groupOf(tokens.size(), -1);
    {
        std::vector<int> opens;
        // Holds one entry per open parenthesis depth: the last '+' seen at that depth, or -1 once
        // a breaking token has ended the chain.
        std::vector<int> lastPlus{-1};
        for (int i = 0; i < n; ++i) {
            const Kind k = tokens[i].kind;
            if (k == Kind::Open) {
                opens.push_back(i);
                lastPlus.push_back(-1);
            } else if (k == Kind::Close) {
                // A ')' with nothing open only ends the outermost chain.
                if (opens.empty()) {
                    lastPlus.back() = -1;
                } else {
                    opens.pop_back();
                    lastPlus.pop_back();
                }
            } else if (k == Kind::Plus) {
                // This is the innermost '(' around the '+', or -1 when the '+' is at the top
                // level.
                groupOf[i] = opens.empty() ? -1 : opens.back();
                if (lastPlus.back() >= 0) {
                    nextPlus[lastPlus.back()] = i;
                    previousPlus[i] = lastPlus.back();
                }
                lastPlus.back() = i;
            } else if (k == Kind::Other || (k == Kind::Word && isKeyword(tsql, tokens[i]))) {
                lastPlus.back() = -1;
            }
        }
    }
    // For a parenthesised group, indexed by its '(', these record the '+' that reads the group as
    // its left or right operand.
    std::vector<int> leftReader(tokens.size(), -1), rightReader(tokens.size(), -1);
    std::vector<char> concat(tokens.size(), 0);
    std::vector<int> pending;
    auto markConcat = [&](int i) {
        if (i >= 0 && !concat[i]) {
            concat[i] = 1;
            pending.push_back(i);
        }
    };
    for (int i = 0; i < n; ++i) {
        if (tokens[i].kind != Kind::Plus)
            continue;
        const int left = previous[i];
        // "(x + 'a') + y" makes the group an operand of the outer '+'. In "f(x) + 1" the
        // parentheses hold a call's arguments, so they are not.
        if (left >= 0 && tokens[left].kind == Kind::Close && match[left] >= 0) {
            // A call's arguments are not an operand of their own.
            const int before = previous[match[left]];
            const bool call = before >= 0 && tokens[before].kind == Kind::Word &&
                              !isKeyword(tsql, tokens[before]);
            if (!call)
                leftReader[match[left]] = i;
        }
        const int right = next[i];
        if (right >= 0 && tokens[right].kind == Kind::Open && match[right] >= 0)
            rightReader[right] = i;
        if (operandBefore(tsql, tokens, i).isString || operandAfter(tsql, tokens, i).isString)
            markConcat(i);
    }
    // The spread runs as a worklist, and each '+' enters it at most once. Example: in "(a + 'b') +
    // c" the inner '+' is marked by its literal, and through its group the outer '+' is marked
    // too, so both become "||".
    while (!pending.empty()) {
        const int p = pending.back();
        pending.pop_back();
        markConcat(nextPlus[p]);
        markConcat(previousPlus[p]);
        if (const int group = groupOf[p]; group >= 0 && match[group] >= 0) {
            markConcat(leftReader[group]);
            markConcat(rightReader[group]);
        }
    }

    // SQL Server stops a statement that divides by zero, where SQLite yields NULL: every division
    // whose divisor is not a non-zero number becomes tsql_divide(dividend, divisor), which raises
    // SQL Server's error. The dividend is the whole term before the '/', since '*', '/' and '%'
    // associate to the left.
    auto primaryStart = [&](int e) -> int {
        if (e < 0)
            return -1;
        switch (tokens[e].kind) {
        case Kind::Number:
        case Kind::String:
            return e;
        case Kind::Close: {
            const int open = match[e];
            if (open < 0)
                return -1;
            int start = previous[open];
            if (!isName(start))
                return open;
            while (previous[start] >= 0 && tokens[previous[start]].kind == Kind::Dot &&
                   isName(previous[previous[start]]))
                start = previous[previous[start]];
            return start;
        }
        case Kind::Word:
            if (is(e, "end"))
                return match[e];
            if (is(e, "null"))
                return e;
            if (isKeyword(tsql, tokens[e]))
                return -1;
            [[fallthrough]];
        case Kind::Bracketed: {
            int start = e;
            while (previous[start] >= 0 && tokens[previous[start]].kind == Kind::Dot &&
                   isName(previous[previous[start]]))
                start = previous[previous[start]];
            return start;
        }
        default:
            return -1;
        }
    };
    // The mirror of primaryStart. A name followed by '(' runs to the closing parenthesis of the
    // call, and CASE runs to its END.
    auto primaryEnd = [&](int b) -> int {
        if (b < 0)
            return -1;
        switch (tokens[b].kind) {
        case Kind::Number:
        case Kind::String:
            return b;
        case Kind::Open:
            return match[b];
        case Kind::Word:
            if (is(b, "case"))
                return match[b];
            if (is(b, "null"))
                return b;
            if (isKeyword(tsql, tokens[b]))
                return -1;
            [[fallthrough]];
        case Kind::Bracketed: {
            int end = b;
            while (next[end] >= 0 && tokens[next[end]].kind == Kind::Dot && isName(next[next[end]]))
                end = next[next[end]];
            if (next[end] >= 0 && tokens[next[end]].kind == Kind::Open)
                return match[next[end]];
            return end;
        }
        default:
            return -1;
        }
    };
    // Where the term that ends at a token starts; every factor of one term shares the answer.
    std::vector<int> termStart(tokens.size(), -2);
    std::vector<int> path;
    // Walks back over factors joined by '*', '/' or '%'. For "a * b / c", the '/' starts at b,
    // steps over '*' to a, and stops there. b and a are both stored as starting at a, so later
    // divisions in the term find the answer at once.
    auto startOfTerm = [&](int end) -> int {
        path.clear();
        int result = -1;
        for (int current = end;;) {
            if (termStart[current] != -2) {
                result = termStart[current];
                break;
            }
            path.push_back(current);
            const int start = primaryStart(current);
            if (start < 0)
                break;
            const int op = previous[start];
            if ((isChar(op, u'*') || isChar(op, u'/') || isChar(op, u'%')) && previous[op] >= 0) {
                current = previous[op];
                continue;
            }
            result = start;
            break;
        }
        for (int p : path)
            termStart[p] = result;
        return result;
    };
    std::vector<int> callsBefore(tokens.size(), 0), closesAfter(tokens.size(), 0);
    std::vector<char> divisionComma(tokens.size(), 0);
    for (int i = 0; i < n; ++i) {
        if (!isChar(i, u'/') || previous[i] < 0 || next[i] < 0)
            continue;
        const int divisorStart = next[i];
        const int divisorEnd =
            primaryEnd(isChar(divisorStart, u'-') ? next[divisorStart] : divisorStart);
        if (divisorEnd < 0)
            continue;
        // Only a bare non-zero number is left as a plain division. "x / 2" stays as it is, while
        // "x / 0" and "x / (2)" are both rewritten.
        if (divisorEnd == divisorStart && tokens[divisorStart].kind == Kind::Number) {
            bool ok = false;
            const double literal = textOf(divisorStart).toDouble(&ok);
            if (ok && literal != 0)
                continue;
        }
        const int dividendStart = startOfTerm(previous[i]);
        if (dividendStart < 0)
            continue;
        // "a / b / c" adds two openings at a. It is written as the divide function applied to the
        // divide function of a and b, and c, because each '/' becomes a comma and each divisor's
        // end gets a ')'.
        ++callsBefore[dividendStart];
        divisionComma[i] = 1;
        ++closesAfter[divisorEnd];
    }

    QString out;
    out.reserve(tsql.size() + 16);
    // Counts and flags are keyed by token, so the rewrite adds text around tokens without moving
    // any of them.
    for (int i = 0; i < n; ++i) {
        int last = i;
        if (tokens[i].kind == Kind::Word && isWithNolock(tsql, tokens, i, &last)) {
            i = last;
            continue;
        }
        for (int k = 0; k < callsBefore[i]; ++k)
            out += QLatin1String(kDivideFunction) + u'(';
        const QStringView text = textOf(i);
        if (divisionComma[i]) {
            out += u',';
        } else if (tokens[i].kind == Kind::Plus && concat[i]) {
            out += QStringLiteral("||");
        } else if (tokens[i].kind == Kind::Bracketed && text.startsWith(u'[') &&
                   text.contains(QLatin1String("]]"))) {
            // SQLite reads "[a]]b]" as two names; the quoted form says the same thing.
            QString name = text.mid(1, text.size() - 2).toString();
            // Example: "[a]]b]" is written as "\"a]b\"". A double quote inside the name is doubled
            // for the quoted form.
            name.replace(QLatin1String("]]"), QLatin1String("]"));
            name.replace(QLatin1String("\""), QLatin1String("\"\""));
            out += u'"' + name + u'"';
        } else if (tokens[i].kind == Kind::String && text.front() != u'\'') {
            // SQLite's text is Unicode already and it knows no N'...' literal.
            out += text.mid(1);
        } else {
            out += text;
        }
        for (int k = 0; k < closesAfter[i]; ++k)
            out += u')';
    }
    return out;
}
// A message containing the divide-by-zero text, which is the error the divide function raises,
// becomes kErrDivideByZero. "no such column: t.[Pret]" keeps only the part after the last dot and
// loses its brackets, giving "Invalid column name 'Pret'.". An optional trailing number in
// parentheses is not part of the name.
Error engineError(const QString &text, long nativeNumber)
{
    if (text.contains(kDivideByZeroText))
        return Error(kErrDivideByZero, kDivideByZeroText);
    // SQLite names the column or table as the statement wrote it, qualified: SQL Server names
    // only the last part.
    static const QRegularExpression missing(
        QStringLiteral("no such (column|table): (.+?)(?: \\(\\d+\\))?$"));
    const QRegularExpressionMatch m = missing.match(text);
    if (m.hasMatch()) {
        QString name = m.captured(2).trimmed();
        name = name.mid(name.lastIndexOf(u'.') + 1);
        if (name.size() > 1 && (name.startsWith(u'[') || name.startsWith(u'"')))
            name = name.mid(1, name.size() - 2);
        return m.captured(1) == QLatin1String("column")
                   ? Error(kErrInvalidColumn, QStringLiteral("Invalid column name '%1'.").arg(name))
                   : Error(kErrInvalidObject,
                           QStringLiteral("Invalid object name '%1'.").arg(name));
    }
    // Any other message keeps SQLite's code, or kErrSql when the code is zero.
    return Error(nativeNumber != 0 ? nativeNumber : kErrSql, text);
}

Error sqliteError(sqlite3 *handle)
{
    // sqlite3_errmsg and sqlite3_errcode describe the most recent failed call on the handle, so
    // this must be called before another call on the same handle.
    return engineError(QString::fromUtf8(sqlite3_errmsg(handle)), sqlite3_errcode(handle));
}

void configureSqlite()
{
    // The function-local static runs its initializer once, even when threads race. sqlite3_config
    // only takes effect before SQLite is initialised, so this has to run before any connection is
    // opened. Its return codes are not checked.
    static const bool configured = [] {
        // Each SQLite connection of the process is used by one thread at a time (Qt's are opened
        // without a lock of their own already; the ODBC driver's is used by the report's worker
        // or by the window, never both at once, and stopped through sqlite3_interrupt, which any
        // thread may call), so the lock SQLite takes at every call of its interface only costs.
        sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
        // Memory statistics take one lock for the whole process at every allocation; the module
        // reads none of them.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    Q_UNUSED(configured);
}

} // namespace db
