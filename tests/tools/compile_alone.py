#!/usr/bin/env python3
"""Checks that every source of the build compiles on its own, not only inside its unity batch.

Usage: compile_alone.py BUILD_DIR [LAUNCHER ...]

A unity batch compiles several sources as one translation unit, so a source that forgets an
include or a declaration still builds when an earlier source of its batch supplied it, until the
batches are cut differently. Each source listed in a batch (`Unity/unity_*`) of BUILD_DIR's
compile_commands.json is compiled with its batch's own command, the batch replaced by the source,
syntax only (`-fsyntax-only`: no code is generated). LAUNCHER (ccache, as the build runs it) keeps
the results, so a run where nothing changed costs cache lookups only.

CMAKE_BUILD_PARALLEL_LEVEL chooses how many compile at once (else one per core). Exits 1 and names
each source that fails, with the compiler's first lines about it."""

import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

BATCH = re.compile(r"/CMakeFiles/(?P<target>[^/]+)\.dir/Unity/unity_\d+_\w+\.\w+$")
BATCH_MEMBER = re.compile(r'^#include "([^"]+)"', re.MULTILINE)
SHOWN_LINES = 30


def alone_commands(build_dir):
    """(target, source, directory, argv) for each source of each unity batch."""
    with open(Path(build_dir) / "compile_commands.json", encoding="utf-8") as listing:
        entries = json.load(listing)
    for entry in entries:
        batch = entry["file"]
        found = BATCH.search(batch)
        if found is None:
            continue
        argv = shlex.split(entry["command"])
        if "-o" in argv:
            at = argv.index("-o")
            del argv[at:at + 2]
        for source in BATCH_MEMBER.findall(Path(batch).read_text(encoding="utf-8")):
            alone = [source if arg == batch else arg for arg in argv] + ["-fsyntax-only"]
            yield found["target"], source, entry["directory"], alone


def failure(launcher, command):
    """The compiler's messages when the source does not compile alone, else None."""
    _, _, directory, argv = command
    done = subprocess.run(launcher + argv, cwd=directory, capture_output=True, text=True)
    if done.returncode == 0:
        return None
    return done.stdout + done.stderr


def shown(path, root):
    path = Path(path)
    return path.relative_to(root).as_posix() if path.is_relative_to(root) else path.as_posix()


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    build_dir, launcher = argv[1], argv[2:]
    root = Path(__file__).resolve().parents[2]
    commands = list(alone_commands(build_dir))
    if not commands:
        # The build makes batches whenever this check is registered: none found means the check lost them.
        print(f"no unity batch found in {build_dir}/compile_commands.json: nothing was checked")
        return 1
    jobs = int(os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or os.cpu_count() or 1)
    with ThreadPoolExecutor(jobs) as pool:
        failures = [(command, text) for command, text in
                    zip(commands, pool.map(lambda command: failure(launcher, command), commands)) if text]
    for (target, source, _, _), text in failures:
        lines = text.splitlines()
        print(f"compiles only inside its unity batch: {shown(source, root)} (target {target})")
        print("\n".join("    " + line for line in lines[:SHOWN_LINES]))
        if len(lines) > SHOWN_LINES:
            print(f"    ... {len(lines) - SHOWN_LINES} more lines")
    if failures:
        names = ", ".join(shown(command[1], root) for command, _ in failures)
        print(f"{len(failures)} of {len(commands)} sources do not compile on their own: {names}")
        return 1
    print(f"all {len(commands)} sources of the unity batches compile on their own")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
