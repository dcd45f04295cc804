"""`bundra lock` of 500 synthetic projects whose usages differ between versions and of which a
share pin `~1.0.0` (the others `^1.0.0`), against an index server that answers every request 20 ms
late: the solver keeps choosing a newest version that a later pin takes back, so what a lock asks
ahead must follow it as it backtracks. Each share against the asyncio server and against Python's
`ThreadingHTTPServer` keeping connections (as `lock_latency.py` runs them). Peer: the reference
client fetching the lock's files 32 at a time from the same server; each row also gives the
connections each side opened. Usage: python3 tests/bench/compare/lock_pinning.py [--runs N]"""

from lock_growth import write_pinned_index
from lock_latency import SERVERS, index_dir, lock_against_reference
from side_by_side import runs_from_argv, workspace

PINNED_SHARES = (0.03, 0.10, 0.30)


def main():
    runs = runs_from_argv(3)
    with workspace() as ws:
        for share in PINNED_SHARES:
            for server, serve in SERVERS:
                lock_against_reference(ws, f"usages differ, {share:.0%} pin ~1.0.0, {server}",
                                       index_dir(ws, write_pinned_index, share), runs, serve=serve)


if __name__ == "__main__":
    main()
