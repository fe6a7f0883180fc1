#pragma once

#include "db/Error.h"

#include <QString>

struct sqlite3;

namespace db {

// Rewrites a T-SQL statement for SQLite: '+' next to a string operand becomes '||', the table hint
// with(nolock) goes, and a division whose divisor may be zero goes through tsql_divide; string
// literals and bracketed names are never touched. Linear in the statement's length.
QString translateToSqlite(const QString &tsql);

// The SQLite function that divides as SQL Server does (an error on a zero divisor).
inline constexpr const char *kDivideFunction = "tsql_divide";

// SQL Server's own number and text for a division by zero.
inline constexpr long kErrDivideByZero = 8134;
inline const QString kDivideByZeroText = QStringLiteral("Divide by zero error encountered.");

// Registers STR(number, length, decimals), LEN(text) and tsql_divide(a, b) with T-SQL's semantics
// on one connection.
void registerTsqlFunctions(sqlite3 *handle);

// The error of a failed SQLite call, numbered as SQL Server numbers the errors it emulates.
Error sqliteError(sqlite3 *handle);
// The number to report for an engine's error text: SQL Server's where the text is one of its own.
long engineErrorNumber(const QString &text, long nativeNumber);

// T-SQL STR: right-justified, rounded to decimals, '*' repeated when the number does not fit.
QString tsqlStr(double value, int length = 10, int decimals = 0);
// T-SQL LEN: characters, trailing blanks not counted.
int tsqlLen(const QString &text);

} // namespace db
