#!/usr/bin/env bash
# PDF against CSV as a user runs both: the whole `raport-vanzari export` process of the detailed
# demo year and of one month (May), the two formats taking turns in each round so that the load of
# a shared machine falls on both; medians of the rounds (3 unless RV_PDF_ROUNDS says), processor
# time and peak memory of each. Budget: the PDF at most 4 times its CSV. RV_BENCH_EXECUTABLE_BEFORE
# names another build to time in the same rounds, for a before-and-after.
set -euo pipefail
build="${RV_BENCH_BUILD:?RV_BENCH_BUILD names the bench build folder}"
source "$(dirname "$0")/../support/demo-db.sh"
db=$(demo_db)
python3 - "$build/module/raport-vanzari" "$db" "${RV_BENCH_EXECUTABLE_BEFORE:-}" \
    "${RV_PDF_ROUNDS:-3}" <<'PY'
import json, os, statistics, subprocess, sys, tempfile, time
exe, db, before, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))
tmp = tempfile.mkdtemp(prefix="rv-bench-pdf-")
requests = {
    "year": {"cmbTipRaport": "Detaliat", "Deladata": "2026-01-01", "Ladata": "2027-01-31",
             "cmbGrDAta": "Lunar", "lstSel": ["Grupa Produs", "Data Documentului"]},
    "month": {"cmbTipRaport": "Detaliat", "Deladata": "2026-05-01", "Ladata": "2026-05-31",
              "cmbGrDAta": "Lunar", "lstSel": ["Grupa Produs", "Data Documentului"]},
}

def run(program, name, fmt):
    request = os.path.join(tmp, name + ".json")
    with open(request, "w") as f:
        json.dump(requests[name], f)
    out = os.path.join(tmp, f"{name}.{fmt}")
    start = time.perf_counter()
    p = subprocess.Popen([program, "export", "--request", request, "--out", out, "--format", fmt,
                          "--demo", db], env=env, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    assert os.waitstatus_to_exitcode(status) == 0, (program, name, fmt)
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024, os.path.getsize(out)

programs = [("pdf", exe, "pdf")] + ([("pdf before", before, "pdf")] if before else [])
for name in ("month", "year"):
    times = {label: [] for label in ["csv"] + [p[0] for p in programs]}
    facts = {}
    for _ in range(rounds):
        for label, program, fmt in [("csv", exe, "csv")] + programs:
            wall, cpu, peak, size = run(program, name, fmt)
            times[label].append(wall)
            facts.setdefault(label, []).append((cpu, peak, size))
    csv = statistics.median(times["csv"])
    for label in times:
        wall = statistics.median(times[label])
        cpu = statistics.median(f[0] for f in facts[label])
        peak = max(f[1] for f in facts[label])
        size = facts[label][-1][2] / 1e6
        ratio = f", {wall / csv:.2f} x the csv (budget 4)" if label != "csv" else ""
        print(f"{name} {label}: {wall:.2f} s median of {rounds} (processor {cpu:.2f} s), "
              f"peak {peak:.0f} MB, {size:.1f} MB{ratio}")
PY
