"""Peak memory of `bundra lock` when one version lists 400 000 usages (its `versions.json` is about
16 MB): the requests run ahead are bounded, so the process should stay near what the lock needs
one request at a time. The index lacks the 2001st used package, so the lock ends there with an
error (a whole lock would make 1.2 million requests); the figure is the peak up to that point. The
peer is `python3` loading the same `versions.json` with `json.load`. With `--listings`, the locks
of an app using one and three packages whose `versions.json` each list 110 000 versions that do
not match (about 15.8 MB) and one that does, first; the peer loads the same listings. Usage:
python3 tests/bench/compare/lock_memory.py [--runs N] [--listings]"""

import json
import os
import re
import subprocess
import sys
import time

from lock_growth import DIGEST
from memory_server import served_from_memory
from side_by_side import runs_from_argv, workspace
from source_project import write_source_project

USAGES = 400_000
PRESENT = 2000
_LEAF = re.compile(r"^/wide/n(\d+)/(?:versions\.json|1\.0\.0/\.(?:project|meta)\.json)$")
_LEAF_VERSIONS = json.dumps({"versions": [{"version": "1.0.0", "usage": [], "kpar_size": 1,
                                           "kpar_digest": DIGEST}]}).encode()


def leaf_answer(path):
    """The leaves' `versions.json`, computed rather than written: one version, no usages; the
    leaves from `PRESENT` on are missing."""
    found = _LEAF.match(path)
    if found is None or int(found.group(1)) >= PRESENT:
        return None
    return _LEAF_VERSIONS if path.endswith("versions.json") else b"{}"


def write_wide_index(directory):
    """The hub's `versions.json`, written piece by piece: a list held here would be inherited by
    every child the driver forks and counted in its peak."""
    path = directory / "wide" / "hub" / "versions.json"
    path.parent.mkdir(parents=True, exist_ok=True)
    with path.open("w", encoding="utf-8") as out:
        out.write('{"versions": [{"version": "1.0.0", "kpar_size": 1, "kpar_digest": "%s", "usage": [' % DIGEST)
        out.write(",".join(f'{{"resource":"pkg:bundra/wide/n{i:06}"}}' for i in range(USAGES)))
        out.write("]}]}")


LISTED = 110_000
LISTINGS = 3


def write_long_listings(directory):
    """`LISTINGS` packages listing 1.0.0, then `LISTED` lower versions, newest first; only 1.0.0
    has its records. Written piece by piece, as the hub is."""
    def entry(version):
        return json.dumps({"version": version, "usage": [], "kpar_size": 1, "kpar_digest": DIGEST})

    meta = {"index": {}, "created": "2025-01-01T00:00:00Z"}
    for k in range(LISTINGS):
        base = directory / "long" / f"lib{k}"
        (base / "1.0.0").mkdir(parents=True, exist_ok=True)
        with (base / "versions.json").open("w", encoding="utf-8") as out:
            out.write('{"versions": [' + entry("1.0.0"))
            for i in reversed(range(LISTED)):
                out.write(", " + entry(f"0.{i // 1000}.{i % 1000}"))
            out.write("]}")
        info = {"name": f"lib{k}", "publisher": "long", "version": "1.0.0", "usage": []}
        (base / "1.0.0" / ".project.json").write_text(json.dumps(info), encoding="utf-8")
        (base / "1.0.0" / ".meta.json").write_text(json.dumps(meta), encoding="utf-8")


def long_listings(ws, runs):
    index = ws.root / "index"
    write_long_listings(index)
    listings = [index / "long" / f"lib{k}" / "versions.json" for k in range(LISTINGS)]
    with served_from_memory(index) as server:
        for count in (1, LISTINGS):
            app = ws.root / f"app{count}"
            usages = [{"resource": f"pkg:bundra/long/lib{k}", "versionConstraint": "^1.0.0"} for k in range(count)]
            write_source_project(app, "app", 1, version="0.1.0", usages=usages)
            paths = [str(path) for path in listings[:count]]
            peer = [ws.python, "-c", f"import json; kept = [json.load(open(p, 'rb')) for p in {paths!r}]"]
            ours_peaks, peer_peaks, ours_times = [], [], []
            for _ in range(runs):
                (app / "bundra-lock.toml").unlink(missing_ok=True)
                peak, elapsed = peak_and_time(ws, ws.bundra_argv("lock", "--default-index", server.url), app)
                if not (app / "bundra-lock.toml").exists():
                    sys.exit(f"the lock of {count} long listing(s) failed")
                ours_peaks.append(peak)
                ours_times.append(elapsed)
                peer_peaks.append(peak_and_time(ws, peer, app)[0])
            ours, theirs = sorted(ours_peaks)[runs // 2], sorted(peer_peaks)[runs // 2]
            print(f"lock of {count} package(s) listing {LISTED + 1} versions each "
                  f"({listings[0].stat().st_size / 1e6:.1f} MB versions.json): peak ours {ours:.0f} MiB, "
                  f"peer (json.load, kept) {theirs:.0f} MiB, ratio {ours / theirs:.2f}; "
                  f"{sorted(ours_times)[runs // 2]:.2f} s", flush=True)


def peak_and_time(ws, argv, cwd):
    """Maximum resident set (MiB) and wall time (s) of one run of `argv`, whatever its exit."""
    start = time.perf_counter()
    process = subprocess.Popen(argv, cwd=cwd, env=ws.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _pid, _status, usage = os.wait4(process.pid, 0)
    return usage.ru_maxrss / 1024, time.perf_counter() - start


def main():
    runs = runs_from_argv(3)
    if "--listings" in sys.argv:
        with workspace() as ws:
            long_listings(ws, runs)
        return
    with workspace() as ws:
        index = ws.root / "index"
        write_wide_index(index)
        versions = index / "wide" / "hub" / "versions.json"
        app = ws.root / "app"
        write_source_project(app, "app", 1, version="0.1.0", usages=[{"resource": "pkg:bundra/wide/hub"}])
        lockfile = app / "bundra-lock.toml"
        peer = [ws.python, "-c", f"import json; json.load(open({str(versions)!r}, 'rb'))"]
        ours_peaks, peer_peaks, ours_times = [], [], []
        with served_from_memory(index, computed=leaf_answer) as server:
            for _ in range(runs):
                lockfile.unlink(missing_ok=True)
                peak, elapsed = peak_and_time(ws, ws.bundra_argv("lock", "--default-index", server.url), app)
                ours_peaks.append(peak)
                ours_times.append(elapsed)
                peer_peaks.append(peak_and_time(ws, peer, app)[0])
            requests = server.requests / runs
        ours, theirs = sorted(ours_peaks)[runs // 2], sorted(peer_peaks)[runs // 2]
        print(f"lock, one version of {USAGES} usages ({versions.stat().st_size / 1e6:.1f} MB versions.json): "
              f"peak ours {ours:.0f} MiB, peer (json.load) {theirs:.0f} MiB, ratio {ours / theirs:.2f}; "
              f"{sorted(ours_times)[runs // 2]:.1f} s, {requests:.0f} requests per lock", flush=True)


if __name__ == "__main__":
    main()
