#!/usr/bin/env bash
# The year's detailed CSV of the 1,000,000-line demo as a user runs it (the whole process), through
# FreeTDS and the TDS listener against the embedded engine, the two paths taking turns; the
# listener's own processor time is measured apart, since a real server does that work elsewhere.
# Usage: run.sh [ROUNDS] (3 unless told). Budget: the FreeTDS path, less the listener's processor
# time, at most 1.5 times the embedded path.
set -euo pipefail
build="${RV_BENCH_BUILD:?RV_BENCH_BUILD names the bench build folder}"
source "$(dirname "$0")/../support/demo-db.sh"
db=$(demo_db)
listener="$build/tests/tds/rv-tds-listener"
[ -x "$listener" ] || listener="$build/bench/tds/listener/rv-tds-listener"
python3 - "$build/module/raport-vanzari" "$listener" "$db" "${1:-3}" <<'PY'
import os, subprocess, sys, tempfile, time, filecmp

exe, listener, db, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
tmp = tempfile.mkdtemp(prefix="rv-bench-tds-")
request = os.path.join(tmp, "an-detaliat.json")
with open(request, "w") as f:
    f.write('{"cmbTipRaport": "Detaliat", "Deladata": "2026-01-01", "Ladata": "2027-01-31", '
            '"cmbGrDAta": "Lunar", "lstSel": ["Grupa Produs", "Data Documentului"]}')

server = subprocess.Popen([listener, "--port", "0", "--db", db, "--user", "raport",
                           "--password", "Parola#77"], stdout=subprocess.PIPE, text=True)
port = int(server.stdout.readline().split()[1])
tds = ("Driver=FreeTDS;Server=127.0.0.1;Port=%d;TDS_Version=7.4;ClientCharset=UTF-8;"
       "UID=raport;PWD=Parola#77" % port)
embedded = "Driver=SQLite3;Database=" + db
tick = os.sysconf("SC_CLK_TCK")

def listener_cpu():
    fields = open("/proc/%d/stat" % server.pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick

def export(connection, out):
    start = time.perf_counter()
    p = subprocess.Popen([exe, "export", "--request", request, "--out", out, "--format", "csv"],
                         stdin=subprocess.PIPE, env=env)
    p.stdin.write((connection + "\n").encode())
    p.stdin.close()
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    p.returncode = os.waitstatus_to_exitcode(status)
    assert p.returncode == 0, "export failed with code %d" % p.returncode
    return wall, usage.ru_utime + usage.ru_stime

results = {"embedded": [], "freetds": []}
try:
    for _ in range(rounds):
        results["embedded"].append(export(embedded, os.path.join(tmp, "embedded.csv")) + (0.0,))
        before = listener_cpu()
        wall, cpu = export(tds, os.path.join(tmp, "freetds.csv"))
        results["freetds"].append((wall, cpu, listener_cpu() - before))
    same = filecmp.cmp(os.path.join(tmp, "embedded.csv"), os.path.join(tmp, "freetds.csv"),
                       shallow=False)
finally:
    server.terminate()
    server.wait()

lines = sum(1 for _ in open(os.path.join(tmp, "freetds.csv"))) - 1
best = {k: min(v) for k, v in results.items()}
e_wall, e_cpu, _ = best["embedded"]
f_wall, f_cpu, f_listener = best["freetds"]
print("detailed CSV of the year, %d lines, best of %d rounds each, the paths taking turns" %
      (lines, rounds))
print("  embedded path:        %.2f s (module's processor time %.2f s)" % (e_wall, e_cpu))
print("  FreeTDS and listener: %.2f s (module's processor time %.2f s, listener's %.2f s)" %
      (f_wall, f_cpu, f_listener))
print("  FreeTDS against embedded: %.2f x whole; %.2f x with the listener's time set apart "
      "(budget 1.5); module's processor time %.2f x" %
      (f_wall / e_wall, (f_wall - f_listener) / e_wall, f_cpu / e_cpu))
print("  the two CSV files are %s" % ("the same bytes" if same else "DIFFERENT"))
PY
