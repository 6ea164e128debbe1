#!/usr/bin/env python3
"""Whole-process timing of quillet-cat beside the GMime peer program.

usage: bench_process.py QUILLET_CAT PEER MESSAGES_DIR [RUNS [CORPUS_DIR]]

Each command runs once to warm the page cache, then RUNS times (default 7),
quillet-cat and the peer taking turns so that both see the same load; the
median wall time of each and their ratio are printed, with the peak resident
memory of quillet-cat. A one-line message is timed beside the generated ones.
With CORPUS_DIR, the batch case times one process a file over every message
in it (a loop over a maildir, say), for both programs, and the ratio of the
loops. When QUILLET_BENCH_BEFORE names another quillet-cat (an earlier
build), it is timed in the same turns and printed as "before".

Output goes to /dev/null; saved attachments go to a fresh empty folder on
every run. The batch loops take any exit status (some corpus messages are
damaged on purpose); the single cases must exit with 0.
"""
import os, shutil, statistics, subprocess, sys, tempfile, time


def run_once(argv, save_dir=None, check=True):
    if save_dir:
        shutil.rmtree(save_dir, ignore_errors=True)
        os.makedirs(save_dir)
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, stdout=null, stderr=subprocess.PIPE)
        err = proc.stderr.read()
        _, status, usage = os.wait4(proc.pid, 0)
        seconds = time.perf_counter() - start
        proc.stderr.close()
        code = os.waitstatus_to_exitcode(status)
    if code < 0 or (check and code != 0):
        sys.exit("bench_process: %s exited with %d: %s" % (" ".join(argv), code,
                                                           err.decode(errors="replace")))
    return seconds, usage.ru_maxrss  # kilobytes


def loop_once(argvs):
    """One process a file, one after another: the whole loop's wall time."""
    start = time.perf_counter()
    for argv in argvs:
        run_once(argv, check=False)
    return time.perf_counter() - start, 0


def median_turns(runners, runs):
    """Each runner once to warm up, then runs turns of all; medians and peaks."""
    for run in runners:
        run()
    times = [[] for _ in runners]
    peaks = [0 for _ in runners]
    for _ in range(runs):
        for i, run in enumerate(runners):
            seconds, rss = run()
            times[i].append(seconds)
            peaks[i] = max(peaks[i], rss)
    return [statistics.median(t) for t in times], peaks


def main():
    if len(sys.argv) not in (4, 5, 6):
        sys.exit(__doc__)
    cat, peer, messages = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) >= 5 else 7
    corpus = sys.argv[5] if len(sys.argv) == 6 else None
    before = os.environ.get("QUILLET_BENCH_BEFORE")
    work = tempfile.mkdtemp(prefix="quillet-bench-save-")
    try:
        oneline = os.path.join(work, "oneline.eml")
        with open(oneline, "wb") as f:
            f.write(b"From: a@example.org\r\nSubject: one line\r\n\r\nOne line.\r\n")
        # message, quillet-cat arguments, peer arguments, target ratio
        cases = [
            ("koi8.eml", [], [], 1.0),
            ("html.eml", [], [], 1.0),
            ("big.eml", [], [], 0.33),
            ("manyparts.eml", [], [], 0.20),
            ("typical.eml", [], [], 1.0),
            ("oneline.eml", [], [], 1.0),
            ("big.eml --save-attachments", ["--save-attachments", os.path.join(work, "q")],
             ["--save", os.path.join(work, "p")], 0.5),
        ]
        print("Whole process, median of %d runs (wall time; other work on the machine adds noise)"
              % runs)
        print("%-28s %12s %12s %8s %8s %12s %10s%s" % (
            "message", "quillet-cat", "GMime peer", "ratio", "target", "peak memory", "file",
            "  %12s %8s" % ("before", "ratio") if before else ""))

        def line(label, q, p, target, peak, size, b):
            text = "%-28s %10.1f ms %10.1f ms %8.2f %8s %12s %7.1f MB" % (
                label, q * 1e3, p * 1e3, q / p if p > 0 else float("inf"),
                "<= %.2f" % target if target else "",
                "%9.1f MB" % (peak / 1024.0) if peak else "", size / 1e6)
            if b is not None:
                text += "  %9.1f ms %8.2f" % (b * 1e3, b / p if p > 0 else float("inf"))
            print(text, flush=True)

        for label, cat_args, peer_args, target in cases:
            name = label.split()[0]
            path = oneline if name == "oneline.eml" else os.path.join(messages, name)
            save_q = cat_args[1] if cat_args else None
            save_p = peer_args[1] if peer_args else None
            runners = [lambda: run_once([cat] + cat_args + [path], save_q),
                       lambda: run_once([peer] + peer_args + [path], save_p)]
            if before:
                runners.append(lambda: run_once([before] + cat_args + [path], save_q))
            medians, peaks = median_turns(runners, runs)
            line(label, medians[0], medians[1], target, peaks[0], os.path.getsize(path),
                 medians[2] if before else None)

        if corpus:
            files = sorted(os.path.join(d, f) for d, _, names in os.walk(corpus) for f in names
                           if not f.endswith(".md"))
            size = sum(os.path.getsize(f) for f in files)
            runners = [lambda: loop_once([[cat, f] for f in files]),
                       lambda: loop_once([[peer, f] for f in files])]
            if before:
                runners.append(lambda: loop_once([[before, f] for f in files]))
            medians, _ = median_turns(runners, max(1, min(runs, 5)))
            line("corpus loop (%d files)" % len(files), medians[0], medians[1], 1.0, 0, size,
                 medians[2] if before else None)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
