#include "db/SqliteDialect.h"

#include <sqlite3.h>

#include <QByteArray>

#include <cmath>
#include <vector>

namespace db {

namespace {

enum class Kind { Space, Comment, String, Bracketed, Word, Number, Plus, Open, Close, Dot, Other };

struct Token
{
    Kind kind;
    qsizetype begin;
    qsizetype end;
};

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}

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
            ++i;
            while (i < n && s[i] != u'"')
                ++i;
            i = std::min(n, i + 1);
            kind = Kind::Bracketed;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            while (i < n && (s[i].isLetterOrNumber() || s[i] == u'.'))
                ++i;
            kind = Kind::Number;
        } else if (isWordChar(c)) {
            while (i < n && isWordChar(s[i]))
                ++i;
            kind = Kind::Word;
        } else {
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

// The next '+' of the same chain: after the right operand, at the same depth.
int nextPlusInChain(const QString &s, const std::vector<Token> &t, int plus)
{
    const int n = int(t.size());
    int i = plus + 1;
    int depth = 0;
    for (; i < n; ++i) {
        const Kind k = t[i].kind;
        if (k == Kind::Open)
            ++depth;
        else if (k == Kind::Close) {
            if (depth == 0)
                return -1;
            --depth;
        } else if (depth == 0) {
            if (k == Kind::Plus)
                return i;
            if (k == Kind::Other || (k == Kind::Word && isKeyword(s, t[i])))
                return -1; // a comma, an operator or a keyword ends the chain
        }
    }
    return -1;
}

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

void strFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const double value = sqlite3_value_double(argv[0]);
    const int length = argc > 1 ? sqlite3_value_int(argv[1]) : 10;
    const int decimals = argc > 2 ? sqlite3_value_int(argv[2]) : 0;
    if (length <= 0) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray text = tsqlStr(value, length, decimals).toUtf8();
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

void lenFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *raw = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    sqlite3_result_int(context, tsqlLen(QString::fromUtf8(raw ? raw : "")));
}

} // namespace

QString translateToSqlite(const QString &tsql)
{
    const std::vector<Token> tokens = tokenize(tsql);
    const int n = int(tokens.size());

    // A '+' is a concatenation when an operand is a string literal, a parenthesised
    // concatenation, or when it is chained to another concatenation; repeat until stable.
    std::vector<bool> concat(tokens.size(), false);
    std::vector<int> match(tokens.size(), -1);
    {
        std::vector<int> open;
        for (int i = 0; i < n; ++i) {
            if (tokens[i].kind == Kind::Open) {
                open.push_back(i);
            } else if (tokens[i].kind == Kind::Close && !open.empty()) {
                match[i] = open.back();
                match[open.back()] = i;
                open.pop_back();
            }
        }
    }
    auto groupIsConcat = [&](int openIndex) {
        const int closeIndex = match[openIndex];
        if (closeIndex < 0)
            return false;
        int depth = 0;
        for (int k = openIndex + 1; k < closeIndex; ++k) {
            if (tokens[k].kind == Kind::Open)
                ++depth;
            else if (tokens[k].kind == Kind::Close)
                --depth;
            else if (depth == 0 && tokens[k].kind == Kind::Plus && concat[k])
                return true;
        }
        return false;
    };
    auto skipBack = [&](int k) {
        while (k >= 0 && (tokens[k].kind == Kind::Space || tokens[k].kind == Kind::Comment))
            --k;
        return k;
    };
    auto skipForward = [&](int k) {
        while (k < n && (tokens[k].kind == Kind::Space || tokens[k].kind == Kind::Comment))
            ++k;
        return k;
    };
    std::vector<int> nextPlus(tokens.size(), -1), previousPlus(tokens.size(), -1);
    for (int i = 0; i < n; ++i) {
        if (tokens[i].kind != Kind::Plus)
            continue;
        nextPlus[i] = nextPlusInChain(tsql, tokens, i);
        if (nextPlus[i] >= 0)
            previousPlus[nextPlus[i]] = i;
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < n; ++i) {
            if (tokens[i].kind != Kind::Plus || concat[i])
                continue;
            bool mark =
                operandBefore(tsql, tokens, i).isString || operandAfter(tsql, tokens, i).isString;
            const int left = skipBack(i - 1);
            if (!mark && left >= 0 && tokens[left].kind == Kind::Close && match[left] >= 0) {
                const int before = skipBack(match[left] - 1);
                const bool call = before >= 0 && tokens[before].kind == Kind::Word &&
                                  !isKeyword(tsql, tokens[before]);
                mark = !call && groupIsConcat(match[left]);
            }
            const int right = skipForward(i + 1);
            if (!mark && right < n && tokens[right].kind == Kind::Open)
                mark = groupIsConcat(right);
            if (!mark)
                mark = (nextPlus[i] >= 0 && concat[nextPlus[i]]) ||
                       (previousPlus[i] >= 0 && concat[previousPlus[i]]);
            if (mark) {
                concat[i] = true;
                changed = true;
            }
        }
    }

    QString out;
    out.reserve(tsql.size() + 16);
    for (int i = 0; i < n; ++i) {
        int last = i;
        if (tokens[i].kind == Kind::Word && isWithNolock(tsql, tokens, i, &last)) {
            i = last;
            continue;
        }
        if (tokens[i].kind == Kind::Plus && concat[i]) {
            out += QStringLiteral("||");
            continue;
        }
        const QStringView text =
            QStringView(tsql).mid(tokens[i].begin, tokens[i].end - tokens[i].begin);
        if (tokens[i].kind == Kind::Bracketed && text.startsWith(u'[') &&
            text.contains(QLatin1String("]]"))) {
            // SQLite reads "[a]]b]" as two names; the quoted form says the same thing.
            QString name = text.mid(1, text.size() - 2).toString();
            name.replace(QLatin1String("]]"), QLatin1String("]"));
            name.replace(QLatin1String("\""), QLatin1String("\"\""));
            out += u'"' + name + u'"';
            continue;
        }
        out += text;
    }
    return out;
}

QString tsqlStr(double value, int length, int decimals)
{
    if (length <= 0)
        return {};
    decimals = std::clamp(decimals, 0, 16);
    // The integer part, sign included, must fit; decimals give way to it.
    const double rounded0 = std::round(value);
    QString integerPart = QString::number(std::fabs(rounded0), 'f', 0);
    if (value < 0 && rounded0 != 0)
        integerPart.prepend(u'-');
    if (integerPart.size() > length)
        return QString(length, u'*');
    int fit = decimals;
    if (fit > 0) {
        const int room = length -
                         int(QString::number(std::trunc(std::fabs(value)), 'f', 0).size()) -
                         (value < 0 ? 1 : 0) - 1;
        fit = std::max(0, std::min(fit, room));
    }
    // Round half away from zero at the kept decimals.
    const double scale = std::pow(10.0, fit);
    const double r = std::round(value * scale) / scale;
    QString text = QString::number(r, 'f', fit);
    if (text.startsWith(QStringLiteral("-")) && r == 0)
        text.remove(0, 1);
    if (text.size() > length)
        return QString(length, u'*');
    return text.rightJustified(length, u' ');
}

int tsqlLen(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return int(end);
}

void registerTsqlFunctions(sqlite3 *handle)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    for (int argc = 1; argc <= 3; ++argc)
        sqlite3_create_function_v2(handle, "STR", argc, flags, nullptr, strFunction, nullptr,
                                   nullptr, nullptr);
    sqlite3_create_function_v2(handle, "LEN", 1, flags, nullptr, lenFunction, nullptr, nullptr,
                               nullptr);
}

} // namespace db
