#!/usr/bin/env bash
# Times the ODBC path (the SQLite ODBC driver) against the embedded engine and the sqlite3 shell on
# the 1,000,000-line demo database, after the statement translation on long chains of '+'.
set -euo pipefail
build="${RV_BENCH_BUILD:?RV_BENCH_BUILD names the bench build folder}"
source "$(dirname "$0")/../support/demo-db.sh"
db=$(demo_db)
"$build/bench/db/rv-bench-translate"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/db/rv-bench-odbc" "$db" "$@"
