"""A model file with N names that resolve to nothing, exported through `TablesSession` (the
`_quarve` stand-in reads and resolves it, the embedded workspace module collects one diagnostic per
name, the soundness gate refuses the model with their text): time and peak memory of the whole
process for 8000 and 16000 names, all on one line and one per line. The peer, `python3 -c pass`,
only shows the process floor; the figures that matter are the times, the peak memory and the growth
(16000 names against 8000). Usage:
python3 tests/bench/compare/unresolved_names.py [--runs N] [--names 8000,16000]"""

import os
import subprocess
import sys
import tempfile

from side_by_side import BUILD_PYTHON_DIR, ROOT, build_python, compare, runs_from_argv

INSIDE = "QUARVE_BENCH_UNRESOLVED_INSIDE"
COUNTS = tuple(int(n) for n in sys.argv[sys.argv.index("--names") + 1].split(",")) if "--names" in sys.argv \
    else (8000, 16000)


def model_text(count, one_line):
    separator = " " if one_line else "\n"
    parts = separator.join(f"part a{i} : Unknown{i};" for i in range(count))
    return f"package P {{{separator}{parts}{separator}}}\n"


def export_once(path, count):
    import quarve._quarve_ext as ext

    try:
        ext.TablesSession().export_table_csv([path], "P/v")
    except RuntimeError as refused:
        found = str(refused).count("cannot resolve")
        if found != count:
            sys.exit(f"the refusal names {found} unresolved names, expected {count}")
        return
    sys.exit("the model with unresolved names was not refused")


def child_env():
    paths = [str(BUILD_PYTHON_DIR), str(ROOT / "standin")]
    return dict(os.environ, PYTHONPATH=os.pathsep.join(paths), **{INSIDE: "1"})


def main():
    if os.environ.get(INSIDE):
        export_once(sys.argv[1], int(sys.argv[2]))
        return
    runs = runs_from_argv(3)
    python, env = build_python(), child_env()
    with tempfile.TemporaryDirectory(prefix="quarve-bench-") as directory:
        for one_line in (True, False):
            layout = "one line" if one_line else "one per line"
            medians = {}
            for count in COUNTS:
                path = os.path.join(directory, f"names{count}{'-line' if one_line else ''}.sysml")
                with open(path, "w", encoding="utf-8") as f:
                    f.write(model_text(count, one_line))
                argv = [python, os.path.abspath(__file__), path, str(count)]
                medians[count], _, _ = compare(
                    f"{count} unresolved names, {layout} (peer: python3 -c pass)",
                    lambda: subprocess.run(argv, env=env, check=True),
                    lambda: subprocess.run([python, "-c", "pass"], env=env, check=True), runs=runs)
                # A fresh child per measurement, so the peak is this run's alone.
                peak = subprocess.run([python, "-c", PEAK, *argv], env=env, check=True, capture_output=True,
                                      text=True).stdout.strip()
                print(f"  peak resident memory: {peak} MiB", flush=True)
            print(f"growth, {layout}: {COUNTS[1] // COUNTS[0]}x the names takes "
                  f"{medians[COUNTS[1]] / medians[COUNTS[0]]:.1f}x the time", flush=True)


# Runs the command given after it and prints the child's peak resident memory in MiB.
PEAK = ("import resource, subprocess, sys; subprocess.run(sys.argv[1:], check=True); "
        "print(round(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024))")


if __name__ == "__main__":
    main()
