"""Instructions a whole command executes, a figure the machine's load does not move: `perf stat -e
instructions` where the processor's counters are visible, else Valgrind's `callgrind` (slower, and
it counts a little differently, so compare only figures from the same tool). Used by the drivers'
`--instructions` option: one run each side, ours over peer."""

import functools
import re
import shutil
import subprocess
import sys


def _perf_count(argv, cwd, env):
    done = subprocess.run(["perf", "stat", "-x", ",", "-e", "instructions", *map(str, argv)], cwd=cwd, env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    for line in done.stderr.splitlines():
        fields = line.split(",")
        if len(fields) > 2 and fields[2].startswith("instructions") and fields[0].isdigit():
            return int(fields[0])
    return None


def _callgrind_count(argv, cwd, env):
    done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", *map(str, argv)],
                          cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    found = re.search(r"Collected : (\d+)", done.stderr)
    if done.returncode != 0 or not found:
        sys.exit(f"`{' '.join(map(str, argv[:4]))} ...` failed under callgrind:\n{done.stderr[-2000:]}")
    return int(found.group(1))


@functools.cache
def _perf_counts():
    """Whether `perf` sees the processor's instruction counter (a virtual machine often hides it);
    asked of a command that changes nothing, so the measured one runs once."""
    return shutil.which("perf") is not None and _perf_count(["true"], None, None) is not None


def count_instructions(argv, cwd, env):
    """(instructions, tool) of one run of `argv`."""
    if _perf_counts():
        counted = _perf_count(argv, cwd, env)
        if counted is None:
            sys.exit(f"`{' '.join(map(str, argv[:4]))} ...` was not counted by perf")
        return counted, "perf"
    if not shutil.which("valgrind"):
        sys.exit("counting instructions needs perf with hardware counters, or valgrind")
    return _callgrind_count(argv, cwd, env), "callgrind"


def compare_instructions(title, ours, peer, cwd, env, prepare=None):
    """Counts one run of each argv (`prepare` before each) and prints both and their ratio."""
    counts = []
    for argv in (ours, peer):
        if prepare:
            prepare()
        counts.append(count_instructions(argv, cwd, env))
    (ours_count, tool), (peer_count, _) = counts
    print(f"{title}: ours {ours_count / 1e6:.1f} M instructions, peer {peer_count / 1e6:.1f} M, "
          f"ratio {ours_count / peer_count:.2f} ({tool})", flush=True)
    return ours_count, peer_count


def instructions_wanted():
    return "--instructions" in sys.argv
