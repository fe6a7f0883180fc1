// STR, LEN and a division that stops at zero, as SQL Server has them, for SQLite connections.
// Compiled twice: into the module, where the embedded connection registers them, and into a
// loadable extension that the SQLite ODBC driver loads into its own connections.
#ifdef RV_SQLITE_EXTENSION
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#else
#include <sqlite3.h>
#endif

#include "db/SqliteDialect.h"

#include <QByteArray>

#include <algorithm>
#include <climits>
#include <cmath>

namespace db {

namespace {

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

void divideFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    const int dividendType = sqlite3_value_numeric_type(argv[0]);
    const int divisorType = sqlite3_value_numeric_type(argv[1]);
    // NULL on either side is NULL, even over a zero: SQL Server checks the divisor only then.
    if (dividendType == SQLITE_NULL || divisorType == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const bool integers = dividendType == SQLITE_INTEGER && divisorType == SQLITE_INTEGER;
    const bool zero =
        integers ? sqlite3_value_int64(argv[1]) == 0 : sqlite3_value_double(argv[1]) == 0.0;
    if (zero) {
        static const QByteArray text = kDivideByZeroText.toUtf8();
        sqlite3_result_error(context, text.constData(), int(text.size()));
        return;
    }
    if (integers) {
        const sqlite3_int64 a = sqlite3_value_int64(argv[0]);
        const sqlite3_int64 b = sqlite3_value_int64(argv[1]);
        // Integers divide to an integer, as with SQLite's own operator.
        if (a == LLONG_MIN && b == -1)
            sqlite3_result_double(context, -double(a));
        else
            sqlite3_result_int64(context, a / b);
        return;
    }
    sqlite3_result_double(context, sqlite3_value_double(argv[0]) / sqlite3_value_double(argv[1]));
}

} // namespace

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
    sqlite3_create_function_v2(handle, kDivideFunction, 2, flags, nullptr, divideFunction, nullptr,
                               nullptr, nullptr);
}

} // namespace db
