"""`bundra include --compute-checksum --no-index-symbols` of one 1 GiB source file against
`sha256sum` of it, and the peak memory (maximum resident set) of each. Usage:
python3 tests/bench/compare/include_vs_sha256sum.py [--runs N]"""

import os
import subprocess

from side_by_side import compare, runs_from_argv, stdlib_sources, workspace
from source_project import write_source_project

FILE_SIZE = 1024 * 1024 * 1024


def write_large_source(path):
    """Standard-library text repeated up to FILE_SIZE bytes (ASCII and UTF-8 as the sources are)."""
    chunk = "".join(p.read_text(encoding="utf-8") for p in stdlib_sources()[:20]).encode("utf-8")
    with open(path, "wb") as f:
        written = 0
        while written < FILE_SIZE:
            piece = chunk[:FILE_SIZE - written]
            f.write(piece)
            written += len(piece)


def peak_memory_mib(ws, argv, cwd):
    """Maximum resident set of one run of `argv`, in MiB."""
    process = subprocess.Popen(argv, cwd=cwd, env=ws.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _pid, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        raise SystemExit(f"`{' '.join(map(str, argv[:4]))} ...` failed ({status})")
    return usage.ru_maxrss / 1024


def main():
    runs = runs_from_argv()
    with workspace() as ws:
        project = ws.root / "big"
        project.mkdir()
        write_source_project(project, "big", 0)
        source = project / "big.sysml"
        write_large_source(source)
        ours = ws.bundra_argv("include", "--compute-checksum", "--no-index-symbols", "big.sysml")
        peer = ["sha256sum", str(source)]
        compare("include --compute-checksum of 1 GiB vs sha256sum", lambda: ws.run(ours, cwd=project),
                lambda: ws.run(peer, cwd=project), runs=runs)
        print(f"peak memory: ours {peak_memory_mib(ws, ours, project):.1f} MiB, "
              f"sha256sum {peak_memory_mib(ws, peer, project):.1f} MiB", flush=True)


if __name__ == "__main__":
    main()
