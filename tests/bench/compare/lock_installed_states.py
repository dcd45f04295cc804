"""A relock in the states a project is in most days, against the same lock without an environment.
200 projects, each using one to four later ones, listed in three versions when the environment is
installed; then the index gains a fourth, newer version of every project (the lock takes it). The
index is `queue_server.py` (the handler of `python3 -m http.server`, a thread per connection,
HTTP/1.1 keep-alive, accept queue 128), every answer 20 ms late. States, timed in turn (one warm-up
round, then `--runs` rounds): no environment; the chosen versions installed; older versions
installed; the last again through `do_lock_py`, and through `bundra -v lock`. Per state: the median
wall time, its range, the median ratio to the lock without an environment in the same round, and
the requests of one lock. Every state must write the same lockfile. `--server` puts another server
in the index's place: `http.server` (`python3 -m http.server`, answers at once) or `nginx-h2` (nginx
over TLS with HTTP/2, answers 20 ms late; needs root and `unshare`, see `trusted_ca.py`). Usage:
python3 tests/bench/compare/lock_installed_states.py [--runs N] [--projects N] [--server NAME]"""

import contextlib
import hashlib
import io
import json
import random
import shutil
import statistics
import sys
import zipfile

from lock_servers import Served, nginx_server, threaded_server
from side_by_side import runs_from_argv, timed, workspace
from trusted_ca import server_certificate
from web_servers import python_http_server

WHEN = (2025, 1, 1, 0, 0, 0)
VERSIONS = ("1.0.0", "1.1.0", "1.2.0", "1.3.0")


def usage(i):
    return {"resource": f"pkg:bundra/bench/pkg{i}", "versionConstraint": "^1.0.0"}


def release(i, version, uses):
    files = {f"m/f{k}.sysml": f"package P{i}_{k} {{ part def D{k}; }}\n" + f"// {version}\n" * 40 for k in range(10)}
    info = {"name": f"pkg{i}", "publisher": "bench", "version": version, "usage": uses}
    meta = {"index": {f"P{i}_{k}": f"m/f{k}.sysml" for k in range(10)}, "created": "2025-01-01T00:00:00Z",
            "checksum": {p: {"value": hashlib.sha256(s.encode()).hexdigest(), "algorithm": "SHA256"}
                         for p, s in files.items()}}
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for path, text in files.items():
            z.writestr(zipfile.ZipInfo(path, WHEN), text)
        z.writestr(zipfile.ZipInfo(".project.json", WHEN), json.dumps(info))
        z.writestr(zipfile.ZipInfo(".meta.json", WHEN), json.dumps(meta))
    return info, meta, buf.getvalue()


def write_indexes(root, projects):
    """`root/then` lists the first three versions, `root/now` all four; both hold every file."""
    rng = random.Random(201)
    for i in range(projects):
        later = list(range(i + 1, projects))
        targets = ([i + 10] if i + 10 < projects else []) + (
            rng.sample(later, min(len(later), rng.randint(1, 3))) if later else [])
        uses = [usage(x) for x in sorted(set(targets))]
        entries = []
        for version in VERSIONS:
            info, meta, data = release(i, version, uses)
            entries.insert(0, {"version": version, "usage": uses, "kpar_size": len(data),
                               "kpar_digest": "sha256:" + hashlib.sha256(data).hexdigest()})
            for side in ("then", "now"):
                base = root / side / "bench" / f"pkg{i}" / version
                base.mkdir(parents=True, exist_ok=True)
                (base / "project.kpar").write_bytes(data)
                (base / ".project.json").write_text(json.dumps(info))
                (base / ".meta.json").write_text(json.dumps(meta))
        (root / "then" / "bench" / f"pkg{i}" / "versions.json").write_text(json.dumps({"versions": entries[1:]}))
        (root / "now" / "bench" / f"pkg{i}" / "versions.json").write_text(json.dumps({"versions": entries}))


def app_dir(ws, name):
    app = ws.root / name
    app.mkdir()
    (app / ".project.json").write_text(json.dumps(
        {"name": "app", "publisher": "me", "version": "0.1.0", "usage": [usage(i) for i in range(10)]}))
    (app / ".meta.json").write_text(json.dumps({"index": {}, "created": "2025-01-01T00:00:00Z"}))
    return app


def serving(name):
    """How the index is served now: a context manager over (ws, directory) yielding `Served`."""
    if name == "http.server":
        @contextlib.contextmanager
        def plain(ws, directory):
            with python_http_server(ws.python, directory) as url:
                yield Served(url, lambda: (0, 0))
        return plain
    if name == "nginx-h2":
        certificate = server_certificate()
        if certificate is None:
            sys.exit("nginx over TLS needs root and unshare")
        return lambda ws, directory: nginx_server(ws, directory, 0.02, tls=certificate, http2=True)
    return lambda ws, directory: threaded_server(ws, directory, 0.02)


def main():
    runs = runs_from_argv(5)
    projects = int(sys.argv[sys.argv.index("--projects") + 1]) if "--projects" in sys.argv else 200
    serve = serving(sys.argv[sys.argv.index("--server") + 1] if "--server" in sys.argv else "threaded")
    with workspace() as ws:
        write_indexes(ws.root / "index", projects)
        same, older, bare = app_dir(ws, "same"), app_dir(ws, "older"), app_dir(ws, "bare")
        with threaded_server(ws, ws.root / "index" / "then", 0.0) as then:
            ws.bundra("sync", "--default-index", then.url, cwd=older)
        with serve(ws, ws.root / "index" / "now") as now:
            ws.bundra("sync", "--default-index", now.url, cwd=same)
            resources = {"use_config": False, "default_index": [now.url]}
            python_lock = f"import _bundra_core as b; b.do_lock_py('.', {resources!r}, None, [], True)"
            states = {
                "no environment": (bare, ws.bundra_argv("lock", "--default-index", now.url)),
                "installed": (same, ws.bundra_argv("lock", "--default-index", now.url)),
                "installed and older": (older, ws.bundra_argv("lock", "--default-index", now.url)),
                "installed and older, Python": (older, [ws.python, "-c", python_lock]),
                "installed and older, -v": (older, ws.bundra_argv("-v", "lock", "--default-index", now.url)),
            }
            times = {state: [] for state in states}
            requests, lockfiles = {}, {}
            for counted in [False] + [True] * runs:
                for state, (app, argv) in states.items():
                    (app / "bundra-lock.toml").unlink(missing_ok=True)
                    before = now.counts()[0]
                    elapsed = timed(lambda: ws.run(argv, app))  # noqa: B023
                    requests[state] = now.counts()[0] - before
                    lockfiles[state] = (app / "bundra-lock.toml").read_text()
                    if counted:
                        times[state].append(elapsed)
        if len(set(lockfiles.values())) != 1:
            sys.exit("the states wrote different lockfiles")
        base = times["no environment"]
        for state, spent in times.items():
            ratio = statistics.median(t / b for t, b in zip(spent, base))
            print(f"{state}: {statistics.median(spent) * 1000:.0f} ms ({min(spent) * 1000:.0f}-"
                  f"{max(spent) * 1000:.0f}), {ratio:.2f}x the lock without an environment, "
                  f"{requests[state] or 'uncounted'} requests", flush=True)
        shutil.rmtree(ws.root / "index", ignore_errors=True)


if __name__ == "__main__":
    main()
