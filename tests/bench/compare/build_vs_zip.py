"""`bundra build` of a project of N source files (N = 100, 1000) against `zip -r -q` of the same
files, as whole processes; then the 1000-file build in-process (one interpreter with the module
loaded, timed per build) against the same zip. Usage:
python3 tests/bench/compare/build_vs_zip.py [--runs N]"""

import subprocess

from side_by_side import compare, runs_from_argv, workspace
from source_project import write_source_project

# Reads one output path per line and answers "ok" (or the exit code) once that build is done.
IN_PROCESS_WORKER = """
import sys, _bundra_core
for line in sys.stdin:
    code = _bundra_core._run_cli(['bundra', 'build', line.rstrip('\\n')])
    print('ok' if code == 0 else code, flush=True)
"""


class InProcessBuilds:
    """One interpreter of the build's Python, in the project, with the module imported once."""

    def __init__(self, ws, project):
        self.process = subprocess.Popen([ws.python, "-c", IN_PROCESS_WORKER], cwd=project, env=ws.env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        text=True)

    def build(self, output):
        self.process.stdin.write(f"{output}\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if answer != "ok":
            raise SystemExit(f"in-process build failed: {answer!r}")

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def bench_build(file_count, runs, in_process=False):
    with workspace() as ws:
        project = ws.root / f"p{file_count}"
        write_source_project(project, "bench", file_count)
        kpar = ws.root / "out.kpar"
        archive = ws.root / "out.zip"

        def remove_outputs():
            kpar.unlink(missing_ok=True)
            archive.unlink(missing_ok=True)

        def zip_files():
            ws.run(["zip", "-r", "-q", str(archive), "."], cwd=project)

        compare(f"build of {file_count} files vs zip -r",
                lambda: ws.bundra("build", str(kpar), cwd=project), zip_files, runs=runs, prepare=remove_outputs)
        if in_process:
            builds = InProcessBuilds(ws, project)
            try:
                compare(f"in-process build of {file_count} files vs zip -r", lambda: builds.build(kpar), zip_files,
                        runs=runs, prepare=remove_outputs)
            finally:
                builds.close()


def main():
    runs = runs_from_argv()
    bench_build(100, runs)
    bench_build(1000, runs, in_process=True)


if __name__ == "__main__":
    main()
