"""`bundra lock` of 500 synthetic projects and `bundra sync` of 500 archives against the servers a
team shares an index folder with: `python3 -m http.server` started as users start it (accept queue
5, a new connection per request) against the same handler with an accept queue of 128, each with
answers at once and 20 ms late (held in the handler); and nginx with keep-alive, at once and
behind a relay that holds every answer 20 ms. Prints the ratio of each command against the same
command on the deep-queue server, the kernel's listen drops per lock (TcpExt ListenDrops of the
network namespace: run as root, the driver has one of its own, so only its servers' drops count;
otherwise other loopback servers' drops count too), and each lock against a reference client
that fetches the lock's files 32 at a time from the same server. Usage:
python3 tests/bench/compare/server_capacity.py [--runs N] [--only lock|sync]"""

import concurrent.futures
import contextlib
import http.client
import shutil
import sys
import threading
import urllib.parse

from lock_growth import usage, write_synthetic_index
from lock_servers import lock_paths
from side_by_side import compare, runs_from_argv, workspace
from source_project import write_source_project
from web_servers import delayed, in_own_network, listen_drops, nginx, python_http_server, queue_server

PROJECTS = 500
ARCHIVES = 500
DELAY = 0.020
REFERENCE_AT_ONCE = 32


def reference_client(url, paths):
    """Fetches `paths` from `url` with REFERENCE_AT_ONCE threads, each keeping its connection while
    the server does."""
    parsed = urllib.parse.urlsplit(url)
    local = threading.local()

    def fetch(path):
        if not hasattr(local, "connection"):
            local.connection = http.client.HTTPConnection(parsed.hostname, parsed.port, timeout=60)
        local.connection.request("GET", path)
        response = local.connection.getresponse()
        response.read()
        if response.status not in (200, 404):  # the lock asks for an index config that may be absent
            sys.exit(f"the reference client got {response.status} for {path}")
        if response.will_close:
            local.connection.close()

    with concurrent.futures.ThreadPoolExecutor(REFERENCE_AT_ONCE) as pool:
        list(pool.map(fetch, paths))


def build_archives(ws, count):
    """An index of `count` archived projects (built four at a time) and an app that uses them all."""
    index = ws.root / "archive-index"
    index.mkdir()
    ws.bundra("index", "init", "--index-root", str(index), cwd=ws.root)
    names = [f"lib{i:03}" for i in range(count)]

    def build(name):
        project = ws.root / "libs" / name
        write_source_project(project, name, 1)
        ws.bundra("build", str(ws.root / "libs" / f"{name}.kpar"), cwd=project)

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        list(pool.map(build, names))
    for name in names:
        ws.bundra("index", "add", "--kpar-path", str(ws.root / "libs" / f"{name}.kpar"), cwd=index)
    app = ws.root / "sync-app"
    write_source_project(app, "app", 1, version="0.1.0",
                         usages=[{"resource": f"pkg:bundra/bench/{n}", "versionConstraint": "^1.0.0"} for n in names])
    return index, app


@contextlib.contextmanager
def python_servers(python, directory, delay):
    """(the users' server, the deep-queue server) over `directory`, answers `delay` late."""
    with contextlib.ExitStack() as stack:
        users = stack.enter_context(queue_server(python, directory, 5, delay) if delay
                                    else python_http_server(python, directory))
        deep = stack.enter_context(queue_server(python, directory, 128, delay))
        yield users, deep


@contextlib.contextmanager
def nginx_server(directory, delay):
    with nginx(directory) as url:
        if not delay:
            yield url
            return
        with delayed(url, delay) as relayed:
            yield relayed


def lock_rows(ws, index, app, paths, runs, delay):
    late = f", answers {delay * 1000:.0f} ms late" if delay else ""
    lockfile = app / "bundra-lock.toml"
    clear = lambda: lockfile.unlink(missing_ok=True)  # noqa: E731

    def lock(url, drops=None):
        def run():
            before = listen_drops()
            ws.bundra("lock", "--default-index", url, cwd=app)
            if drops is not None:
                drops.append(listen_drops() - before)
        return run

    with python_servers(ws.python, index, delay) as (users, deep):
        drops = []
        compare(f"lock of {PROJECTS} projects, python3 -m http.server{late} "
                "(peer: the same handler, accept queue 128)", lock(users, drops), lock(deep), runs=runs,
                prepare=clear)
        print(f"  listen drops per lock against python3 -m http.server: {drops[1:]}", flush=True)
        compare(f"lock of {PROJECTS} projects, python3 -m http.server{late} "
                f"(peer: reference client, {REFERENCE_AT_ONCE} at a time)", lock(users),
                lambda: reference_client(users, paths), runs=runs, prepare=clear)
        compare(f"lock of {PROJECTS} projects, accept queue 128{late} "
                f"(peer: reference client, {REFERENCE_AT_ONCE} at a time)", lock(deep),
                lambda: reference_client(deep, paths), runs=runs, prepare=clear)
    with nginx_server(index, delay) as url:
        drops = []
        compare(f"lock of {PROJECTS} projects, nginx keep-alive{late} "
                f"(peer: reference client, {REFERENCE_AT_ONCE} at a time)", lock(url, drops),
                lambda: reference_client(url, paths), runs=runs, prepare=clear)
        print(f"  listen drops per lock against nginx: {drops[1:]}", flush=True)


def sync_rows(ws, index, app, runs, delay):
    late = f", answers {delay * 1000:.0f} ms late" if delay else ""
    lockfile = app / "bundra-lock.toml"
    clear = lambda: shutil.rmtree(app / ".bundra", ignore_errors=True)  # noqa: E731

    def locked_sync(url):
        lockfile.unlink(missing_ok=True)
        ws.bundra("lock", "--default-index", url, cwd=app)
        saved = lockfile.read_bytes()

        def run():
            lockfile.write_bytes(saved)
            ws.bundra("sync", "--no-index", cwd=app)
        return run

    with python_servers(ws.python, index, delay) as (users, deep):
        drops = []
        sync_users, sync_deep = locked_sync(users), locked_sync(deep)

        def counted():
            before = listen_drops()
            sync_users()
            drops.append(listen_drops() - before)

        compare(f"sync of {ARCHIVES} archives, python3 -m http.server{late} "
                "(peer: the same handler, accept queue 128)", counted, sync_deep, runs=runs, prepare=clear)
        print(f"  listen drops per sync against python3 -m http.server: {drops[1:]}", flush=True)
    with nginx_server(index, delay) as url:
        sync_nginx = locked_sync(url)
        compare(f"sync of {ARCHIVES} archives, nginx keep-alive{late} (peer: python3 -c pass)", sync_nginx,
                lambda: ws.run([ws.python, "-c", "pass"], cwd=app), runs=runs, prepare=clear)


def main():
    in_own_network()
    runs = runs_from_argv(3)
    only = sys.argv[sys.argv.index("--only") + 1] if "--only" in sys.argv else None
    with workspace() as ws:
        if only in (None, "lock"):
            index = ws.root / "lock-index"
            write_synthetic_index(index, PROJECTS)
            app = ws.root / "lock-app"
            write_source_project(app, "app", 1, version="0.1.0", usages=[usage(0)])
            paths = lock_paths(ws, index, app)
            print(f"requests per lock: {len(paths)}", flush=True)
            for delay in (0.0, DELAY):
                lock_rows(ws, index, app, paths, runs, delay)
        if only in (None, "sync"):
            index, app = build_archives(ws, ARCHIVES)
            for delay in (0.0, DELAY):
                sync_rows(ws, index, app, runs, delay)


if __name__ == "__main__":
    main()
