#pragma once

#include <QString>

struct sqlite3;

namespace db {

// Rewrites a T-SQL statement for SQLite: '+' next to a string operand becomes '||', the table hint
// with(nolock) goes; string literals and bracketed names are never touched.
QString translateToSqlite(const QString &tsql);

// Registers STR(number, length, decimals) and LEN(text) with T-SQL's semantics on one connection.
void registerTsqlFunctions(sqlite3 *handle);

// T-SQL STR: right-justified, rounded to decimals, '*' repeated when the number does not fit.
QString tsqlStr(double value, int length = 10, int decimals = 0);
// T-SQL LEN: characters, trailing blanks not counted.
int tsqlLen(const QString &text);

} // namespace db
