"""`bundra lock` of 500 synthetic projects whose usages differ between versions, against nginx as
most indexes are served: plain HTTP/1.1 keep-alive, over TLS with HTTP/1.1, and over TLS with
HTTP/2; each with answers at once (nginx reads the files) and every answer 20 ms late (nginx
passes every request, over connections it keeps, to the asyncio server of `memory_server.py`,
which holds each answer 20 ms on a timer). Peer: curl fetching the lock's files from the same
server, 32 at a time (`--parallel --parallel-max 32` with `--http1.1` or `--http2`). Each row
gives the connections each side opened per run, counted from nginx's access log (`$connection`).
The server's certificate comes from a test CA the driver makes with `openssl`; to trust it the
driver runs again as root in a mount namespace of its own with the CA added to the system
bundle, and without root or `unshare` it says so in one line and leaves the TLS rows out.
With answers at once each row also prints the floor of a one-process lock: the reference's own
time plus `import _bundra_core` in a fresh interpreter, which every command pays before its
first request.
Usage: python3 tests/bench/compare/nginx_lock.py [--runs N]"""

import statistics

from lock_growth import write_varied_index
from lock_latency import DELAY, index_dir, lock_against_reference
from lock_servers import nginx_server
from side_by_side import runs_from_argv, timed, workspace
from trusted_ca import server_certificate

REFERENCE_AT_ONCE = 32
PROTOCOLS = (  # (name, over TLS, HTTP/2 offered, curl's option)
    ("HTTP/1.1", False, False, "--http1.1"),
    ("TLS, HTTP/1.1", True, False, "--http1.1"),
    ("TLS, HTTP/2", True, True, "--http2"),
)


def curl_reference(option):
    """The argv of curl fetching the lock's files with `option`, REFERENCE_AT_ONCE at a time."""
    def argv(ws, url, paths_file):
        config = paths_file.with_suffix(".curl")
        base = url.rstrip("/")
        with paths_file.open(encoding="utf-8") as paths, config.open("w", encoding="utf-8") as out:
            for path in filter(None, map(str.strip, paths)):
                out.write(f'url = "{base}{path}"\noutput = "/dev/null"\n')
        return ["curl", "--silent", "--show-error", "--parallel", "--parallel-max", str(REFERENCE_AT_ONCE), option,
                "--config", str(config)]
    return argv


def serving(tls, http2):
    """A `serve` for `lock_against_reference`: nginx over TLS with `tls` (certificate, key)."""
    def serve(ws, index, delay, http10):
        return nginx_server(ws, index, delay, tls=tls, http2=http2)
    return serve


def print_floor(ws, peer_seconds, runs):
    """The reference's time plus the import every command starts with, and its ratio to the reference."""
    imports = [timed(lambda: ws.run([ws.python, "-c", "import _bundra_core"], cwd=ws.root)) for _ in range(runs)]
    start = statistics.median(imports)
    print(f"  floor of a lock in one process: import {start * 1000:.1f} ms + the peer's {peer_seconds * 1000:.1f} ms"
          f" = {(start + peer_seconds) / peer_seconds:.2f}x the peer", flush=True)


def main():
    certificate = server_certificate()
    runs = runs_from_argv(3)
    with workspace() as ws:
        index = index_dir(ws, write_varied_index)
        for delay in (0.0, DELAY):
            for name, tls, http2, option in PROTOCOLS:
                if tls and certificate is None:
                    continue
                _, peer, _, _ = lock_against_reference(ws, f"usages differ, nginx {name}", index, runs, delay=delay,
                                                       serve=serving(certificate if tls else None, http2),
                                                       reference=curl_reference(option),
                                                       peer=f"curl {option}, {REFERENCE_AT_ONCE} at a time")
                if not delay:
                    print_floor(ws, peer, runs)


if __name__ == "__main__":
    main()
