"""Shared pieces of the side-by-side benchmarks: the built library's Python, a private home for
the command line, a loopback server over a directory, and the paired timing loop that prints our
median, the peer's median and their ratio."""

import contextlib
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

from memory_server import served_from_memory

ROOT = pathlib.Path(__file__).resolve().parents[3]
BUILD_PYTHON_DIR = pathlib.Path(os.environ.get("QUARVE_BENCH_PYTHONPATH", ROOT / "build" / "python"))
STDLIB_DIR = pathlib.Path(os.environ.get("QUARVE_SHARED_DIR", ROOT.parent / "shared")) / "data" / "sysml-release"
RUN_CLI = "import sys, _bundra_core; sys.exit(_bundra_core._run_cli(['bundra', *sys.argv[1:]]))"


def build_python():
    """The Python the build was configured with (the one `scripts/bundra` runs)."""
    cache = ROOT / "build" / "CMakeCache.txt"
    for line in cache.read_text(encoding="utf-8").splitlines():
        if line.startswith("QUARVE_PYTHON:"):
            return line.split("=", 1)[1]
    sys.exit(f"no build found at {cache.parent}; run scripts/setup first")


def stdlib_sources():
    """The standard library's `.sysml` files, the model of realistic source sizes."""
    files = sorted(STDLIB_DIR.rglob("*.sysml"))
    if not files:
        sys.exit(f"no standard library sources under {STDLIB_DIR}; set QUARVE_SHARED_DIR")
    return files


class Workspace:
    """A temporary directory with a private home, so no user configuration or index leaks in."""

    def __init__(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="quarve-bench-")
        self.root = pathlib.Path(os.path.realpath(self._tmp.name))
        home = self.root / "home"
        home.mkdir()
        self.env = {k: v for k, v in os.environ.items() if not k.startswith("BUNDRA_")}
        self.env.update(HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
                        XDG_DATA_HOME=str(home / ".local" / "share"), BUNDRA_NO_CONFIG="true",
                        PYTHONPATH=str(BUILD_PYTHON_DIR))
        self.python = build_python()

    def bundra_argv(self, *args):
        return [self.python, "-c", RUN_CLI, *args]

    def run(self, argv, cwd):
        """Runs a command to completion, its output thrown away; a failure ends the benchmark."""
        done = subprocess.run(argv, cwd=cwd, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if done.returncode != 0:
            sys.exit(f"`{' '.join(map(str, argv[:4]))} ...` failed ({done.returncode}):\n"
                     f"{done.stderr.decode(errors='replace')[-2000:]}")

    def bundra(self, *args, cwd):
        self.run(self.bundra_argv(*args), cwd)

    def close(self):
        self._tmp.cleanup()


@contextlib.contextmanager
def workspace():
    ws = Workspace()
    try:
        yield ws
    finally:
        ws.close()


@contextlib.contextmanager
def served_directory(directory, delay=0.0, asked=None, http10=False):
    """Every file below `directory` over HTTP on loopback, each answer `delay` seconds late; the
    paths asked for are appended to `asked` when given; `http10` closes every connection after its
    answer. Yields the base URL. The server answers from memory on its own thread (see
    `memory_server`), so it costs little next to the client."""
    with served_from_memory(directory, delay=delay, asked=asked, http10=http10) as server:
        yield server.url


def timed(action):
    start = time.perf_counter()
    action()
    return time.perf_counter() - start


def compare(title, ours, peer, runs=5, prepare=None):
    """Runs `ours` and `peer` in turn (one warm-up pair, then `runs` counted pairs), `prepare`
    before each run and untimed; prints both medians and the median of the pairwise ratios, so a
    drift in the machine's speed hits both sides alike. Returns (ours, peer, ratio)."""
    ours_times, peer_times = [], []
    for counted in [False] + [True] * runs:
        for action, times in ((ours, ours_times), (peer, peer_times)):
            if prepare:
                prepare()
            elapsed = timed(action)
            if counted:
                times.append(elapsed)
    ratio = statistics.median(o / p for o, p in zip(ours_times, peer_times))
    ours_median, peer_median = statistics.median(ours_times), statistics.median(peer_times)
    print(f"{title}: ours {ours_median * 1000:.1f} ms, peer {peer_median * 1000:.1f} ms, ratio {ratio:.2f}"
          f"  (ours {min(ours_times) * 1000:.1f}-{max(ours_times) * 1000:.1f} ms over {runs} runs)", flush=True)
    return ours_median, peer_median, ratio


def runs_from_argv(default=5):
    """`--runs N` on the command line, else `default`."""
    if "--runs" in sys.argv:
        return max(1, int(sys.argv[sys.argv.index("--runs") + 1]))
    return default
