#!/usr/bin/env python3
"""tools/measure-data.py [-n RUNS] DIR...

The data paths' figures on this machine: each DIR is a Release build folder with benchmarks
(cmake -DCMAKE_BUILD_TYPE=Release -DQUENDLE_SANITIZE=OFF -DQUENDLE_BENCH=ON). For every run and
every DIR in turn (so that the load of the machine falls on all of them alike) it runs the
benchmarks that time a path against its peer in the same process, and records the load average
before each. At the end it prints the median of every figure per DIR, side by side, with the
median load average of the runs.

The figures are the benchmarks' own counters (ratio and the like) and, for the loader and the
audit store, their times.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

# (benchmark executable, filter, counters to report besides the time)
SUITES = [
    ("bench_q7load", "BM_LoadToFloor|BM_LoadFile", ["ratio", "us_per_record"]),
    ("bench_audits", "BM_BlockSaveToFloor|BM_HandOverTwelveBlocks|BM_TwelveBlocksToOne|"
     "BM_TwelveBlocksToFloor|BM_RoundSteps",
     ["ratio", "save_us", "floor_us", "twelve_us", "one_us"] +
     ["%s_%s_us" % (r, s) for r in ("twelve", "one")
      for s in ("write", "writeout", "flush", "exchange", "dirsync")]),
    ("bench_scene_read", "ToLibxml", ["ratio"]),
    ("bench_video", "ToPeer", ["ratio"]),
    ("bench_dnio_decode", "DecodeToPeer", ["ratio"]),
    ("bench_sound", "BankToPeer", ["ratio"]),
    ("bench_hash", "BM_FindRatio", ["ratio", "pair_ratio", "mean_ratio"]),
    ("bench_cmdlang", "StatementsToScan", ["ratio"]),
]


def run_suite(folder, exe, pattern):
    path = os.path.join(folder, "bench", exe)
    if not os.path.exists(path):
        return {}
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([path, "--benchmark_filter=" + pattern, "--benchmark_out=" + out.name,
                        "--benchmark_out_format=json"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        try:
            with open(out.name) as f:
                return {b["name"]: b for b in json.load(f).get("benchmarks", [])
                        if "error_occurred" not in b}
        except (OSError, ValueError):
            return {}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("-n", type=int, default=3, help="runs")
    ap.add_argument("dirs", nargs="+")
    args = ap.parse_args()
    figures = {d: {} for d in args.dirs}  # dir -> figure name -> [values]
    loads = {d: [] for d in args.dirs}
    for run in range(args.n):
        for d in args.dirs:
            for exe, pattern, counters in SUITES:
                loads[d].append(os.getloadavg()[0])
                for name, b in run_suite(d, exe, pattern).items():
                    key = exe[len("bench_"):] + " " + name
                    figures[d].setdefault(key + " time_" + b["time_unit"], []).append(b["real_time"])
                    for c in counters:
                        if c in b:
                            figures[d].setdefault(key + " " + c, []).append(b[c])
        print("run %d done, load %.1f" % (run + 1, os.getloadavg()[0]), file=sys.stderr)
    names = sorted({k for d in args.dirs for k in figures[d]})
    width = max(len(n) for n in names) if names else 10
    for i, d in enumerate(args.dirs):
        print("[%d] %s" % (i + 1, os.path.abspath(d)))
    print("%-*s" % (width, "figure (median of %d runs)" % args.n) +
          "".join("  %14s" % ("[%d]" % (i + 1)) for i in range(len(args.dirs))))
    for n in names:
        cells = []
        for d in args.dirs:
            v = figures[d].get(n)
            cells.append("  %14.4g" % statistics.median(v) if v else "  %14s" % "-")
        print("%-*s%s" % (width, n, "".join(cells)))
    print("%-*s%s" % (width, "load average (1 min, median)",
                      "".join("  %14.1f" % statistics.median(loads[d]) for d in args.dirs)))


if __name__ == "__main__":
    main()
