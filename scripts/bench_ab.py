#!/usr/bin/env python3
"""Two Google Benchmark programs run alternately, their medians side by side.

usage: bench_ab.py --rounds N --label A --label B -- PROGRAM_A... -- PROGRAM_B...
       -- BENCHMARK_OPTIONS...

Each round runs both programs with the same options, A then B in odd rounds
and B then A in even ones, so that a drift of the machine's load falls on both
alike. Every repetition of every round counts: the table gives, per benchmark,
the median time of each side, their ratio (B / A, below 1 is faster), and the
median and range of the x_memcpy counter where the benchmark has one.
"""
import json, os, statistics, subprocess, sys, tempfile

UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def run(argv, options):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        done = subprocess.run(argv + options + ["--benchmark_out=" + out.name,
                                                "--benchmark_out_format=json"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if done.returncode != 0:
            sys.exit("bench_ab.py: %s exited with %d:\n%s" % (
                " ".join(argv), done.returncode, done.stderr.decode(errors="replace")))
        report = json.load(open(out.name))
    results = {}
    for b in report["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        entry = results.setdefault(b.get("run_name", b["name"]), {"time": [], "x_memcpy": []})
        entry["time"].append(b["real_time"] * UNITS[b.get("time_unit", "ns")])
        if "x_memcpy" in b:
            entry["x_memcpy"].append(b["x_memcpy"])
    return results


def merge(into, results):
    for name, entry in results.items():
        target = into.setdefault(name, {"time": [], "x_memcpy": []})
        for key in target:
            target[key] += entry[key]


def split(argv):
    parts, current = [], []
    for arg in argv:
        if arg == "--" and len(parts) < 3:
            parts.append(current)
            current = []
        else:
            current.append(arg)
    parts.append(current)
    return parts


def seconds_text(s):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if s >= scale:
            return "%.3g %s" % (s / scale, unit)
    return "%.3g ns" % (s / 1e-9)


def ratio_text(values):
    if not values:
        return "-"
    return "%.2f (%.2f-%.2f)" % (statistics.median(values), min(values), max(values))


def main():
    head, program_a, program_b, options = split(sys.argv[1:])
    rounds, labels = 3, []
    while head:
        flag = head.pop(0)
        if flag == "--rounds":
            rounds = int(head.pop(0))
        elif flag == "--label":
            labels.append(head.pop(0))
        else:
            sys.exit("bench_ab.py: unknown option " + flag)
    labels = (labels + ["A", "B"])[:2]
    sides = [(labels[0], program_a, {}), (labels[1], program_b, {})]
    for r in range(rounds):
        for label, argv, into in (sides if r % 2 == 0 else sides[::-1]):
            print("round %d/%d: %s" % (r + 1, rounds, label), file=sys.stderr)
            merge(into, run(argv, options))
    a, b = sides[0][2], sides[1][2]
    names = [n for n in a if n in b] + [n for n in b if n not in a] + \
        [n for n in a if n not in b]
    width = max([len(n) for n in names] + [9])
    print("A = %s, B = %s; medians of %d rounds, x_memcpy as median (range)"
          % (labels[0], labels[1], rounds))
    print("%-*s  %10s  %10s  %5s  %-18s  %-18s" % (width, "benchmark", "A time", "B time",
                                                  "B/A", "A x_memcpy", "B x_memcpy"))
    for name in names:
        ea, eb = a.get(name), b.get(name)
        ta = statistics.median(ea["time"]) if ea else None
        tb = statistics.median(eb["time"]) if eb else None
        print("%-*s  %10s  %10s  %5s  %-18s  %-18s" % (
            width, name, seconds_text(ta) if ta else "-", seconds_text(tb) if tb else "-",
            "%.2f" % (tb / ta) if ta and tb else "-",
            ratio_text(ea["x_memcpy"]) if ea else "-", ratio_text(eb["x_memcpy"]) if eb else "-"))


if __name__ == "__main__":
    main()
