# Sourced by the benchmarks' run.sh: prints the path of the 1,000,000-line demo database in the
# bench build folder, making it first when it is missing.
demo_db() {
    local build="${RV_BENCH_BUILD:?RV_BENCH_BUILD names the bench build folder (bench/run sets it)}"
    local db="$build/demo-1m.db"
    [ -e "$db" ] || "$build/demo/rv-demo-gen" "$db" --lines 1000000 >&2
    echo "$db"
}

# Prints the path of a demo database holding a year and the year before it: the demo itself, whose
# year before holds 0.85 of the accounting year's lines.
demo_db_two_years() {
    demo_db
}
