#!/usr/bin/env python3
"""quillet-cat's batch forms over the messages of a corpus folder, each beside
its baseline in the same run.

usage: bench_batch.py QUILLET_CAT PDF_PEER CORPUS_DIR [RUNS]

--pdf-dir: one quillet-cat process prints every message into a fresh folder,
beside PDF_PEER (bench_pdf_peer.py: Python's email package and WeasyPrint, one
process for all files); the target is 20 times faster at least.
--json: one quillet-cat process a message over the corpus, beside the text
form's loop (the two in turns message by message, the mean of RUNS loops);
the target is at most 1.2 times its time.
Each case runs once to warm up, then RUNS times (default 3) in turns; the
medians and their ratio are printed.
"""
import glob, os, shutil, statistics, subprocess, sys, tempfile, time


def timed(argvs):
    start = time.perf_counter()
    for argv in argvs:
        subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def turns(cases, runs):
    """cases: name -> function giving the seconds of one run."""
    for run in cases.values():
        run()
    times = {name: [] for name in cases}
    for _ in range(runs):
        for name, run in cases.items():
            times[name].append(run())
    return {name: statistics.median(t) for name, t in times.items()}


def main():
    cat, peer, corpus = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    files = sorted(glob.glob(os.path.join(corpus, "*.eml")))
    if not files:
        sys.exit("bench_batch: no .eml files in %s" % corpus)
    work = tempfile.mkdtemp(prefix="quillet-bench-batch.")
    env = dict(os.environ, LC_ALL="C.UTF-8", TZ="UTC", QT_QPA_PLATFORM="offscreen")
    os.environ.update(env)

    def fresh(name):
        folder = os.path.join(work, name)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        return folder

    try:
        pdf = turns({
            "quillet-cat --pdf-dir": lambda: timed([[cat, "--pdf-dir", fresh("q")] + files]),
            "python email + WeasyPrint": lambda: timed([[peer, fresh("w")] + files]),
        }, runs)
        q, w = pdf["quillet-cat --pdf-dir"], pdf["python email + WeasyPrint"]
        print("--pdf-dir over %d messages (one process): quillet-cat %.3f s (%.2f ms a message), "
              "email + WeasyPrint %.3f s (%.1f ms a message): %.1fx faster (target >= 20x)"
              % (len(files), q, 1000 * q / len(files), w, 1000 * w / len(files), w / q))
        # The two loops take turns message by message, so that both see the
        # same load of the machine.
        text = {"--json": 0.0, "text": 0.0}
        for _ in range(runs):
            for f in files:
                text["--json"] += timed([[cat, "--json", f]])
                text["text"] += timed([[cat, f]])
        text = {name: seconds / runs for name, seconds in text.items()}
        print("--json over %d messages (one process a message): %.3f s, the text form %.3f s: "
              "%.2fx its time (target <= 1.2x)"
              % (len(files), text["--json"], text["text"], text["--json"] / text["text"]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
