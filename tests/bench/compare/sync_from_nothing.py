"""A sync from nothing as a new user meets it: 200 projects of two versions each, every version a
real archive of 50 members in an index served on loopback with every answer 20 ms late; the app
uses 10 of them, and each of those reaches 19 more through a chain of usages. Rows:
- `bundra sync` with neither lockfile nor environment (it locks, beginning the installs of the
  archives as their projects are locked) against `unzip -q` of the same 200 archives one after
  another;
- the same sync against `bundra lock` followed by `bundra sync` (a lock, then the installs);
- the installs alone: `bundra sync` with the lockfile present and answers not delayed (downloads
  over loopback and installs), against the same `unzip -q` runs.
Usage: python3 tests/bench/compare/sync_from_nothing.py [--runs N] [--projects N] [--delay-ms D]"""

import concurrent.futures
import json
import shutil
import sys

from side_by_side import compare, runs_from_argv, served_directory, stdlib_sources, workspace

USED_BY_APP = 10
MEMBERS = 50
VERSIONS = ("1.0.0", "1.1.0")


def int_from_argv(flag, default):
    if flag in sys.argv:
        return int(sys.argv[sys.argv.index(flag) + 1])
    return default


def write_library(directory, name, version, usages):
    """A project of MEMBERS sources of the standard library's sizes: each declares one package of
    its own and carries a standard-library file as comment (so no two projects export a name)."""
    originals = [path.read_text(encoding="utf-8") for path in stdlib_sources()]
    checksum = {}
    for i in range(MEMBERS):
        relative = f"src/file{i:03}.sysml"
        body = "".join(f"// {line}\n" for line in originals[i % len(originals)].splitlines())
        path = directory / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(f"package {name.capitalize()}_{i};\n{body}", encoding="utf-8")
        checksum[relative] = {"value": "", "algorithm": "NONE"}
    info = {"name": name, "publisher": "bench", "version": version, "usage": list(usages)}
    meta = {"index": {}, "created": "2025-01-01T00:00:00Z", "checksum": checksum}
    (directory / ".project.json").write_text(json.dumps(info, indent=2), encoding="utf-8")
    (directory / ".meta.json").write_text(json.dumps(meta, indent=2), encoding="utf-8")


def usage(index):
    return {"resource": f"pkg:bundra/bench/lib{index:03}", "versionConstraint": "^1.0.0"}


def build_index(ws, project_count):
    """Every version of every project built and added to an index; library i uses library
    i + 10, so the app's 10 usages reach all of them. Returns the index and the app."""
    index = ws.root / "index"
    index.mkdir()
    ws.bundra("index", "init", "--index-root", str(index), cwd=ws.root)

    def build(item):
        i, version = item
        project = ws.root / "libs" / f"lib{i:03}-{version}"
        usages = [usage(i + USED_BY_APP)] if i + USED_BY_APP < project_count else []
        write_library(project, f"lib{i:03}", version, usages)
        kpar = project.parent / f"lib{i:03}-{version}.kpar"
        ws.bundra("build", str(kpar), cwd=project)
        return kpar

    items = [(i, v) for i in range(project_count) for v in VERSIONS]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        kpars = list(pool.map(build, items))
    for kpar in kpars:  # `index add` rewrites shared files: one at a time
        ws.bundra("index", "add", "--kpar-path", str(kpar), cwd=index)
    app = ws.root / "app"
    app.mkdir()
    info = {"name": "app", "publisher": "bench", "version": "0.1.0", "usage": [usage(i) for i in range(USED_BY_APP)]}
    (app / ".project.json").write_text(json.dumps(info, indent=2), encoding="utf-8")
    (app / ".meta.json").write_text(json.dumps({"index": {}, "created": "2025-01-01T00:00:00Z"}), encoding="utf-8")
    return index, app


def main():
    runs = runs_from_argv(3)
    project_count = int_from_argv("--projects", 200)
    delay = int_from_argv("--delay-ms", 20) / 1000
    with workspace() as ws:
        index, app = build_index(ws, project_count)
        # The archives the sync installs: the newest version of each project.
        archives = sorted(p for p in index.rglob("project.kpar") if VERSIONS[-1] in str(p))
        unpacked = ws.root / "unpacked"

        def empty_targets(keep_lock):
            def prepare():
                shutil.rmtree(app / ".bundra", ignore_errors=True)
                if not keep_lock:
                    (app / "bundra-lock.toml").unlink(missing_ok=True)
                shutil.rmtree(unpacked, ignore_errors=True)
                unpacked.mkdir()
            return prepare

        def unzip_all():
            for i, archive in enumerate(archives):
                ws.run(["unzip", "-q", str(archive), "-d", str(unpacked / str(i))], cwd=ws.root)

        with served_directory(index, delay=delay) as url:
            compare(f"sync from nothing of {len(archives)} projects ({MEMBERS} members each), answers "
                    f"{delay * 1000:g} ms late, vs unzip -q of the archives one after another",
                    lambda: ws.bundra("sync", "--default-index", url, cwd=app), unzip_all, runs=runs,
                    prepare=empty_targets(keep_lock=False))

            def lock_then_sync():
                ws.bundra("lock", "--default-index", url, cwd=app)
                ws.bundra("sync", "--default-index", url, cwd=app)

            compare(f"sync from nothing vs lock, then sync (answers {delay * 1000:g} ms late)",
                    lambda: ws.bundra("sync", "--default-index", url, cwd=app), lock_then_sync, runs=runs,
                    prepare=empty_targets(keep_lock=False))
        with served_directory(index) as url:
            ws.bundra("lock", "--default-index", url, cwd=app)
            compare(f"installs of {len(archives)} locked projects (answers not delayed) vs unzip -q of the "
                    f"archives one after another",
                    lambda: ws.bundra("sync", "--default-index", url, cwd=app), unzip_all, runs=runs,
                    prepare=empty_targets(keep_lock=True))


if __name__ == "__main__":
    main()
