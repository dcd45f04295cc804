"""The index servers the lock drivers run against, each with its running count of the requests it
answered and the connections they came on: the asyncio server of `memory_server.py` (a new
connection costs it nothing), the thread-per-connection handler of `queue_server.py` (a new
connection costs it a thread), and nginx (plain, over TLS, over HTTP/2; the delay then comes from
an asyncio server nginx passes every request to). Also the paths a lock asks for, found once
against a server that answers at once."""

import contextlib
import dataclasses
import pathlib
import tempfile
from collections.abc import Callable

from memory_server import served_from_memory
from web_servers import nginx, queue_server

THREADED_QUEUE = 128


@dataclasses.dataclass
class Served:
    """A running server: its base URL, `counts()` giving (requests, connections) so far, and
    `cpu_seconds()` where its CPU time is known."""
    url: str
    counts: Callable[[], tuple[int, int]]
    cpu_seconds: Callable[[], float] | None = None


class LoggedCounts:
    """(requests, connections) so far from a server's log of a line per request that starts with
    its connection's number; read on from where the last call stopped."""

    def __init__(self, path):
        self.path = pathlib.Path(path)
        self.offset = 0
        self.requests = 0
        self.connections = set()

    def __call__(self):
        if self.path.exists():
            with self.path.open("rb") as log:
                log.seek(self.offset)
                for line in log:
                    if not line.endswith(b"\n"):
                        break
                    self.offset += len(line)
                    self.requests += 1
                    self.connections.add(line.split(b" ", 1)[0])
        return self.requests, len(self.connections)


@contextlib.contextmanager
def asyncio_server(ws, index, delay, http10=False):
    with served_from_memory(index, delay=delay, http10=http10) as server:
        yield Served(server.url, lambda: (server.requests, server.connections), server.cpu_seconds)


@contextlib.contextmanager
def threaded_server(ws, index, delay, http10=False, queue=THREADED_QUEUE):
    """Python's `ThreadingHTTPServer` with the handler of `python3 -m http.server`, keeping
    connections (HTTP/1.1) unless `http10`."""
    with tempfile.TemporaryDirectory(prefix="quarve-log-") as logs:
        log = pathlib.Path(logs) / "requests.log"
        with queue_server(ws.python, index, queue, delay, keep_alive=not http10, log=log) as url:
            yield Served(url, LoggedCounts(log))


@contextlib.contextmanager
def nginx_server(ws, index, delay, tls=None, http2=False):
    """nginx over `index`; answers `delay` late come from an asyncio server behind it."""
    with tempfile.TemporaryDirectory(prefix="quarve-log-") as logs, contextlib.ExitStack() as stack:
        log = pathlib.Path(logs) / "requests.log"
        upstream = stack.enter_context(served_from_memory(index, delay=delay)).url if delay else None
        url = stack.enter_context(nginx(index, tls=tls, http2=http2, upstream=upstream, log=log))
        yield Served(url, LoggedCounts(log))


def lock_paths(ws, index, app):
    """The paths a lock of `app` asks the index for, in order."""
    asked = []
    with served_from_memory(index, asked=asked) as server:
        ws.bundra("lock", "--default-index", server.url, cwd=app)
    (app / "bundra-lock.toml").unlink()
    return list(asked)
