"""`bundra sync` with nothing to do (an app using N archived projects, all installed; 500 unless
`--projects N`) against `python3 -c "import _bundra_core"` under the same interpreter: the floor
of any command. Also reports whether the sync touched `env.toml`. With `--instructions`, counts
the instructions of one run each instead of timing them. Usage:
python3 tests/bench/compare/noop_sync_vs_import.py [--runs N] [--projects N] [--instructions]"""

import os
import sys

from instruction_count import compare_instructions, instructions_wanted
from side_by_side import compare, runs_from_argv, served_directory, workspace
from sync_vs_unzip import FILES_PER_PROJECT, build_index

DEFAULT_PROJECTS = 500


def projects_from_argv():
    if "--projects" in sys.argv:
        return max(1, int(sys.argv[sys.argv.index("--projects") + 1]))
    return DEFAULT_PROJECTS


def main():
    runs = runs_from_argv()
    count = projects_from_argv()
    with workspace() as ws:
        index, app = build_index(ws, [(f"lib{i:03}", FILES_PER_PROJECT) for i in range(count)])
        with served_directory(index) as url:
            ws.bundra("lock", "--default-index", url, cwd=app)
            ws.bundra("sync", "--no-index", cwd=app)
        manifest = app / ".bundra" / "env.toml"
        before = os.stat(manifest)
        title = f"sync with nothing to do ({count} projects) vs import _bundra_core"
        if instructions_wanted():
            compare_instructions(title, ws.bundra_argv("sync", "--no-index"), [ws.python, "-c", "import _bundra_core"],
                                 cwd=app, env=ws.env)
        else:
            compare(title, lambda: ws.bundra("sync", "--no-index", cwd=app),
                    lambda: ws.run([ws.python, "-c", "import _bundra_core"], cwd=app), runs=runs)
        after = os.stat(manifest)
        untouched = (before.st_ino, before.st_mtime_ns) == (after.st_ino, after.st_mtime_ns)
        print(f"env.toml {'untouched' if untouched else 'rewritten'} by the syncs with nothing to do", flush=True)


if __name__ == "__main__":
    main()
