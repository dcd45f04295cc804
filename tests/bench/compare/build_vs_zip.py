"""`bundra build` of a project of N source files (N = 100, 1000) against `zip -r -q` of the same
files. Usage: python3 tests/bench/compare/build_vs_zip.py [--runs N]"""

from side_by_side import compare, runs_from_argv, workspace
from source_project import write_source_project


def bench_build(file_count, runs):
    with workspace() as ws:
        project = ws.root / f"p{file_count}"
        write_source_project(project, "bench", file_count)
        kpar = ws.root / "out.kpar"
        archive = ws.root / "out.zip"

        def remove_outputs():
            kpar.unlink(missing_ok=True)
            archive.unlink(missing_ok=True)

        compare(f"build of {file_count} files vs zip -r",
                lambda: ws.bundra("build", str(kpar), cwd=project),
                lambda: ws.run(["zip", "-r", "-q", str(archive), "."], cwd=project),
                runs=runs, prepare=remove_outputs)


def main():
    runs = runs_from_argv()
    for file_count in (100, 1000):
        bench_build(file_count, runs)


if __name__ == "__main__":
    main()
