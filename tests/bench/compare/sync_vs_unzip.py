"""`bundra sync` of 50 archived projects from an index directory (served on loopback) into an empty
environment, against `unzip -q` of the same 50 archives. Usage:
python3 tests/bench/compare/sync_vs_unzip.py [--runs N]"""

import shutil

from side_by_side import compare, runs_from_argv, served_directory, workspace
from source_project import write_source_project

PROJECT_COUNT = 50
FILES_PER_PROJECT = 5


def build_index(ws):
    """An index holding lib00..lib49 (each a built archive) and an app that uses all of them."""
    index = ws.root / "index"
    index.mkdir()
    ws.bundra("index", "init", "--index-root", str(index), cwd=ws.root)
    usages = []
    for i in range(PROJECT_COUNT):
        name = f"lib{i:02}"
        project = ws.root / "libs" / name
        write_source_project(project, name, FILES_PER_PROJECT)
        kpar = ws.root / "libs" / f"{name}.kpar"
        ws.bundra("build", str(kpar), cwd=project)
        ws.bundra("index", "add", "--kpar-path", str(kpar), cwd=index)
        usages.append({"resource": f"pkg:bundra/bench/{name}", "versionConstraint": "^1.0.0"})
    app = ws.root / "app"
    write_source_project(app, "app", 1, version="0.1.0", usages=usages)
    return index, app


def main():
    runs = runs_from_argv()
    with workspace() as ws:
        index, app = build_index(ws)
        archives = sorted(index.rglob("project.kpar"))
        unpacked = ws.root / "unpacked"
        with served_directory(index) as url:
            ws.bundra("lock", "--default-index", url, cwd=app)

            def empty_targets():
                shutil.rmtree(app / ".bundra", ignore_errors=True)
                shutil.rmtree(unpacked, ignore_errors=True)
                unpacked.mkdir()

            def unzip_all():
                for i, archive in enumerate(archives):
                    ws.run(["unzip", "-q", str(archive), "-d", str(unpacked / str(i))], cwd=ws.root)

            compare(f"sync of {len(archives)} archived projects vs unzip -q",
                    lambda: ws.bundra("sync", "--no-index", cwd=app), unzip_all, runs=runs, prepare=empty_targets)


if __name__ == "__main__":
    main()
