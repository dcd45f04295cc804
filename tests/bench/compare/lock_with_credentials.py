"""`bundra lock` of 500 synthetic projects (usages differ between versions) against an index whose
answers come 20 ms late, with a `BUNDRA_CRED_<X>` Basic credential whose URL glob matches the index
against the same lock without one; the index asks for no credential, so both send the same
requests. Python's `ThreadingHTTPServer` (a thread per connection, accept queue 512, HTTP/1.1
keep-alive), as a team's private index is often served. Prints both medians and the median of the
pairwise ratios (with credential / without). Usage:
python3 tests/bench/compare/lock_with_credentials.py [--runs N] [--delay-ms MS]"""

import os
import sys

from lock_growth import write_varied_index
from lock_latency import PROJECTS, app_using_pkg0, index_dir
from lock_servers import threaded_server
from side_by_side import compare, runs_from_argv, workspace


def main():
    runs = runs_from_argv(5)
    delay = float(sys.argv[sys.argv.index("--delay-ms") + 1]) / 1000 if "--delay-ms" in sys.argv else 0.02
    with workspace() as ws:
        app = app_using_pkg0(ws)
        lockfile = app / "bundra-lock.toml"
        with threaded_server(ws, index_dir(ws, write_varied_index), delay, queue=512) as served:
            credential = {"BUNDRA_CRED_BENCH": served.url.rstrip("/") + "/**", "BUNDRA_CRED_BENCH_BASIC_USER": "u",
                          "BUNDRA_CRED_BENCH_BASIC_PASS": "p"}

            def lock(with_credential):
                for name, value in credential.items():
                    if with_credential:
                        ws.env[name] = value
                    else:
                        ws.env.pop(name, None)
                ws.bundra("lock", "--default-index", served.url, cwd=app)

            compare(f"lock of {PROJECTS} projects, answers {delay * 1000:.0f} ms late, with a matching "
                    f"credential (ours) vs without (peer)", lambda: lock(True), lambda: lock(False), runs,
                    prepare=lambda: lockfile.unlink(missing_ok=True))
        print(f"load average {os.getloadavg()[0]:.2f}", flush=True)


if __name__ == "__main__":
    main()
