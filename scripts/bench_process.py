#!/usr/bin/env python3
"""Whole-process timing of quillet-cat beside the GMime peer program.

usage: bench_process.py QUILLET_CAT PEER MESSAGES_DIR [RUNS]

Each command runs once to warm the page cache, then RUNS times (default 7);
the median wall time of each and their ratio are printed, with the peak
resident memory of quillet-cat. Output goes to /dev/null; saved attachments
go to a fresh empty folder on every run.
"""
import os, shutil, statistics, subprocess, sys, tempfile, time


def run_once(argv, save_dir):
    if save_dir:
        shutil.rmtree(save_dir, ignore_errors=True)
        os.makedirs(save_dir)
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, stdout=null, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(proc.pid, 0)
        seconds = time.perf_counter() - start
        err = proc.stderr.read()
        proc.stderr.close()
        proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit("bench_process: %s exited with %d: %s" % (" ".join(argv), proc.returncode,
                                                           err.decode(errors="replace")))
    return seconds, usage.ru_maxrss  # kilobytes


def median_run(argv, runs, save_dir=None):
    run_once(argv, save_dir)
    times, peak = [], 0
    for _ in range(runs):
        seconds, rss = run_once(argv, save_dir)
        times.append(seconds)
        peak = max(peak, rss)
    return statistics.median(times), peak


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    cat, peer, messages = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) == 5 else 7
    work = tempfile.mkdtemp(prefix="quillet-bench-save-")
    try:
        # message, quillet-cat arguments, peer arguments, target ratio
        cases = [
            ("koi8.eml", [], [], 1.0),
            ("html.eml", [], [], 1.0),
            ("big.eml", [], [], 0.33),
            ("manyparts.eml", [], [], 0.20),
            ("typical.eml", [], [], None),
            ("big.eml --save-attachments", ["--save-attachments", os.path.join(work, "q")],
             ["--save", os.path.join(work, "p")], 0.5),
        ]
        print("Whole process, median of %d runs (wall time; other work on the machine adds noise)"
              % runs)
        print("%-28s %12s %12s %8s %8s %12s %10s" % ("message", "quillet-cat", "GMime peer",
                                                   "ratio", "target", "peak memory", "file"))
        for label, cat_args, peer_args, target in cases:
            name = label.split()[0]
            path = os.path.join(messages, name)
            save_q = cat_args[1] if cat_args else None
            save_p = peer_args[1] if peer_args else None
            q, peak = median_run([cat] + cat_args + [path], runs, save_q)
            p, _ = median_run([peer] + peer_args + [path], runs, save_p)
            ratio = q / p if p > 0 else float("inf")
            print("%-28s %10.1f ms %10.1f ms %8.2f %8s %9.1f MB %7.1f MB" % (
                label, q * 1e3, p * 1e3, ratio, "<= %.2f" % target if target else "",
                peak / 1024.0, os.path.getsize(path) / 1e6))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
