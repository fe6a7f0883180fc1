# Sourced by the benchmarks' run.sh: prints the path of the 1,000,000-line demo database in the
# bench build folder, making it first when it is missing.
demo_db() {
    local build="${RV_BENCH_BUILD:?RV_BENCH_BUILD names the bench build folder (bench/run sets it)}"
    local db="$build/demo-1m.db"
    [ -e "$db" ] || "$build/demo/rv-demo-gen" "$db" --lines 1000000 >&2
    echo "$db"
}

# Prints the path of the demo database with its documents and rates copied a year earlier as well,
# so that a year compared with the year before reads as many lines in each window; made once.
demo_db_two_years() {
    local build="${RV_BENCH_BUILD:?RV_BENCH_BUILD names the bench build folder (bench/run sets it)}"
    local db="$build/demo-1m-2ani.db"
    if [ ! -e "$db" ]; then
        local source
        source=$(demo_db)
        cp "$source" "$db.tmp"
        # Document numbers stay below 1,000,000 in the demo, so the copies take numbers above it.
        sqlite3 "$db.tmp" >&2 <<'SQL'
BEGIN;
INSERT INTO Cap_Iesiri (Document, EC, [Data Documentului], [Data Platii], Client, Agent, Depozit)
  SELECT Document + 1000000, EC, date([Data Documentului], '-1 year'),
         date([Data Platii], '-1 year'), Client, Agent, Depozit FROM Cap_Iesiri;
INSERT INTO Linii_IESIRI (Document, [Cod Produs], Cantitatea, Pret, Discount, TVA)
  SELECT Document + 1000000, [Cod Produs], Cantitatea, Pret, Discount, TVA FROM Linii_IESIRI;
INSERT INTO CapDocIntE (Document, Ec, [Data Documentului], [Data Platii], Furnizor, Agent,
                        Depozit, [Tip Valuta], [Curs Valutar])
  SELECT Document + 1000000, Ec, date([Data Documentului], '-1 year'),
         date([Data Platii], '-1 year'), Furnizor, Agent, Depozit, [Tip Valuta], [Curs Valutar]
  FROM CapDocIntE;
INSERT INTO [Linii DocIntE] (Document, [Cod Produs], Cantitatea, Pret, Discount, TVA)
  SELECT Document + 1000000, [Cod Produs], Cantitatea, Pret, Discount, TVA FROM [Linii DocIntE];
INSERT INTO [Curs Valutar] (Data, EUR, USD, GBP, Validat)
  SELECT date(Data, '-1 year'), EUR, USD, GBP, Validat FROM [Curs Valutar]
  WHERE Data < (SELECT date(min(Data), '+1 year') FROM [Curs Valutar]);
COMMIT;
SQL
        mv "$db.tmp" "$db"
    fi
    echo "$db"
}
