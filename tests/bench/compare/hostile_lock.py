"""The lock of `lock_latency.py` (500 projects whose usages differ between versions) against
servers that make a client's life hard, each lockfile held against the lock made on a plain
server and each path's requests counted from the server's log: nginx over TLS with HTTP/2
allowing 4 streams at once (`http2_max_concurrent_streams 4`); nginx over TLS behind a relay that
holds every flight of the server 300 ms, so that each TLS handshake takes over half a second;
nginx keeping a connection for 7 requests only (`keepalive_requests 7`, plain and over TLS). Each
lock must end, write the same lockfile and ask for no path twice (a lock sends only GETs, which may
be sent again after a reset: the driver says so when it happens). Needs root for the trusted test
CA (`trusted_ca.py`); without it the TLS rows are left out with one line.
Usage: python3 tests/bench/compare/hostile_lock.py"""

import collections
import pathlib
import sys
import tempfile
import time

from lock_growth import write_varied_index
from lock_latency import app_using_pkg0, index_dir
from lock_servers import asyncio_server
from side_by_side import workspace
from trusted_ca import server_certificate
from web_servers import delayed, nginx

HANDSHAKE_DELAY = 0.3
CASES = (  # (name, over TLS, HTTP/2, nginx directives, relay delay)
    ("TLS, HTTP/2, 4 streams at once", True, True, " http2_max_concurrent_streams 4;", 0.0),
    ("TLS, HTTP/1.1, every server flight 300 ms late", True, False, "", HANDSHAKE_DELAY),
    ("TLS, HTTP/2, every server flight 300 ms late", True, True, "", HANDSHAKE_DELAY),
    ("HTTP/1.1, a connection kept for 7 requests", False, False, " keepalive_requests 7;", 0.0),
    ("TLS, HTTP/1.1, a connection kept for 7 requests", True, False, " keepalive_requests 7;", 0.0),
)


def lock_text(ws, app, url):
    """The lockfile a lock against the index at `url` writes, that URL written as `INDEX/`, and
    the lock's time."""
    lockfile = app / "bundra-lock.toml"
    lockfile.unlink(missing_ok=True)
    started = time.monotonic()
    ws.bundra("lock", "--default-index", url, cwd=app)
    return lockfile.read_text(encoding="utf-8").replace(url, "INDEX/"), time.monotonic() - started


def asked_paths(log):
    """Requests per path and the connections they came on, from nginx's log."""
    paths, connections = collections.Counter(), set()
    for line in pathlib.Path(log).read_text(encoding="utf-8").splitlines():
        connection, path = line.split(" ", 1)
        paths[path] += 1
        connections.add(connection)
    return paths, len(connections)


def main():
    certificate = server_certificate()
    with workspace() as ws:
        index = index_dir(ws, write_varied_index)
        app = app_using_pkg0(ws)
        with asyncio_server(ws, index, 0.0) as served:
            expected, _ = lock_text(ws, app, served.url)
        failed = False
        for name, tls, http2, directives, relay in CASES:
            if tls and certificate is None:
                continue
            with tempfile.TemporaryDirectory(prefix="quarve-log-") as logs:
                log = pathlib.Path(logs) / "requests.log"
                with nginx(index, tls=certificate if tls else None, http2=http2, log=log,
                           directives=directives) as url:
                    if relay:
                        with delayed(url, relay) as relayed:
                            text, seconds = lock_text(ws, app, relayed.replace("http://", "https://"))
                    else:
                        text, seconds = lock_text(ws, app, url)
                paths, connections = asked_paths(log)
            twice = sorted(path for path, times in paths.items() if times > 1)
            same = text == expected
            failed |= not same or bool(twice)
            print(f"{name}: {seconds * 1000:.0f} ms, {sum(paths.values())} requests on {connections} connections; "
                  f"lockfile {'the same' if same else 'DIFFERS'}; paths asked twice: {len(twice)}"
                  + (f" ({', '.join(twice[:3])})" if twice else ""), flush=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
