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
inline constexpr long kErrInvalidColumn = 207;
inline constexpr long kErrInvalidObject = 208;

// Sets SQLite up for the module's process: each connection used by one thread at a time, no
// memory statistics. Has an effect only before SQLite's first use in the process; a Connection
// calls it too.
void configureSqlite();

// Registers STR(number, length, decimals), LEN(text) and tsql_divide(a, b) with T-SQL's semantics
// on one connection.
void registerTsqlFunctions(sqlite3 *handle);

// An engine's error as SQL Server words and numbers it, where SQLite meets the same fault (a zero
// divisor, an unknown column or table); any other text and number pass as they are.
Error engineError(const QString &text, long nativeNumber);
// The error of a failed SQLite call, through engineError.
Error sqliteError(sqlite3 *handle);

// T-SQL STR: right-justified, rounded to decimals, '*' repeated when the number does not fit.
QString tsqlStr(double value, int length = 10, int decimals = 0);
// T-SQL LEN: characters, trailing blanks not counted.
int tsqlLen(const QString &text);

} // namespace db
