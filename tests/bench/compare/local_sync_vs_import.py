"""`bundra sync` of ONE archived project found beside the app (a `kpar_path` source, no index, no
request) into an empty environment, against `python3 -c "import _bundra_core"` under the same
interpreter: what a sync costs over the floor of any command. Also says which of the libraries
loaded on first use the sync loaded (none is the aim: no request, ASCII names). With
`--instructions`, counts the instructions of one run each instead of timing them. With
`--dirty-mb N`, another process leaves N MB written but not yet on the disk before each run (a
build or a download beside the sync), which a flush of the whole file system would wait for. Usage:
python3 tests/bench/compare/local_sync_vs_import.py [--runs N] [--instructions] [--dirty-mb N]"""

import shutil
import subprocess
import sys
import time

from instruction_count import compare_instructions, instructions_wanted
from side_by_side import RUN_CLI, compare, runs_from_argv, workspace
from source_project import write_source_project

LAZY = ("libcurl.so", "libsecret-1.so", "libicuuc.so")
# The sync in this process, then the lazy libraries it mapped.
SYNC_AND_LIST = RUN_CLI.replace("sys.exit(", "code = (") + (
    "\nmapped = open('/proc/self/maps').read()\n"
    "print(sorted(name for name in %r if name in mapped))\nsys.exit(code)\n" % (LAZY,))


def local_archive_app(ws):
    """An app using `lib`, whose archive `vendor/lib.kpar` the configuration names; locked."""
    lib = ws.root / "lib"
    write_source_project(lib, "lib", 1)
    app = ws.root / "app"
    write_source_project(app, "app", 1, version="0.1.0",
                         usages=[{"resource": "pkg:bundra/bench/lib", "versionConstraint": "^1.0.0"}])
    (app / "vendor").mkdir()
    ws.bundra("build", str(app / "vendor" / "lib.kpar"), cwd=lib)
    (app / "bundra.toml").write_text('[[project]]\nidentifiers = ["pkg:bundra/bench/lib"]\n'
                                     'sources = [{ kpar_path = "vendor/lib.kpar" }]\n', encoding="utf-8")
    ws.env.pop("BUNDRA_NO_CONFIG", None)  # the app's own bundra.toml finds the archive
    ws.bundra("lock", "--no-index", cwd=app)
    return app


def dirty_mb_from_argv():
    """`--dirty-mb N` on the command line, else 0."""
    return int(sys.argv[sys.argv.index("--dirty-mb") + 1]) if "--dirty-mb" in sys.argv else 0


def leave_unwritten(path, megabytes):
    """Another process writes `megabytes` MB to `path` and exits, leaving them in the page cache;
    the pause lets its own exit settle before the timed run."""
    subprocess.run([sys.executable, "-c", "import os, sys\nwith open(sys.argv[1], 'wb') as f:\n"
                    "    f.write(os.urandom(1 << 20) * int(sys.argv[2]))", str(path), str(megabytes)], check=True)
    time.sleep(1.0)


def main():
    runs = runs_from_argv(10)
    dirty_mb = dirty_mb_from_argv()
    with workspace() as ws:
        app = local_archive_app(ws)
        title = "sync of one local archive (one member) vs import _bundra_core"
        if dirty_mb:
            title += f", another process's {dirty_mb} MB not yet on the disk"

        def empty_env():
            shutil.rmtree(app / ".bundra", ignore_errors=True)
            if dirty_mb:
                (ws.root / "dirty.bin").unlink(missing_ok=True)
                leave_unwritten(ws.root / "dirty.bin", dirty_mb)
        if instructions_wanted():
            compare_instructions(title, ws.bundra_argv("sync", "--no-index"), [ws.python, "-c", "import _bundra_core"],
                                 cwd=app, env=ws.env, prepare=empty_env)
        else:
            compare(title, lambda: ws.bundra("sync", "--no-index", cwd=app),
                    lambda: ws.run([ws.python, "-c", "import _bundra_core"], cwd=app), runs=runs, prepare=empty_env)
        shutil.rmtree(app / ".bundra", ignore_errors=True)
        listed = subprocess.run([ws.python, "-c", SYNC_AND_LIST, "sync", "--no-index"], cwd=app, env=ws.env,
                                capture_output=True, text=True, check=True).stdout
        print(f"libraries loaded on first use by the sync: {listed.splitlines()[-1]}", flush=True)


if __name__ == "__main__":
    main()
