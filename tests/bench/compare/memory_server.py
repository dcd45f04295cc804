"""A loopback HTTP server for the benchmarks that costs little next to the client it serves: one
asyncio loop on a thread of its own, answers built once per file and kept as bytes, each delay a
timer rather than a sleeping thread. It serves a directory's files (read again only when a file
changes) and, optionally, answers computed from the path; in HTTP/1.0 mode it closes every
connection after its answer. Its own CPU time is kept so a driver can show it is no bottleneck,
and its count of requests and of connections so a driver can show how many a client opened."""

import asyncio
import pathlib
import threading
import time
import urllib.parse

_STATUS = {200: "OK", 400: "Bad Request", 404: "Not Found", 405: "Method Not Allowed"}
_LONGEST_HEAD = 64 * 1024


def _answer(version, status, body, head_only, keep_alive):
    head = (f"HTTP/{version} {status} {_STATUS[status]}\r\nContent-Length: {len(body)}\r\n"
            f"Content-Type: application/octet-stream\r\n")
    if not keep_alive:
        head += "Connection: close\r\n"
    return (head + "\r\n").encode("ascii") + (b"" if head_only else body)


class MemoryServer:
    """Serves `directory` (or nothing) on 127.0.0.1. `computed(path)` may answer a path first
    with bytes, or None to fall back to the directory. Every answer waits `delay` seconds; the
    paths asked for go to `asked` when given; `http10` answers as HTTP/1.0 and closes."""

    def __init__(self, directory=None, delay=0.0, asked=None, http10=False, computed=None):
        self.root = pathlib.Path(directory).resolve() if directory is not None else None
        self.delay = delay
        self.asked = asked
        self.http10 = http10
        self.computed = computed
        self.requests = 0
        self.connections = 0
        self._files = {}  # path -> ((mtime_ns, size), answer body)
        self._cpu = 0.0
        self._loop = None
        self._server = None
        self._ready = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    @property
    def url(self):
        return f"http://127.0.0.1:{self._server.sockets[0].getsockname()[1]}/"

    def cpu_seconds(self):
        """The CPU time of the server's thread so far."""
        return self._cpu if self._loop is None or self._loop.is_closed() else self._measure()

    def _measure(self):
        done = threading.Event()
        result = []
        self._loop.call_soon_threadsafe(lambda: (result.append(time.thread_time()), done.set()))
        done.wait()
        return result[0]

    def __enter__(self):
        self._thread.start()
        self._ready.wait()
        return self

    def __exit__(self, *exc):
        self._loop.call_soon_threadsafe(self._stop.set)
        self._thread.join()

    def _run(self):
        asyncio.run(self._main())

    async def _main(self):
        self._loop = asyncio.get_running_loop()
        self._stop = asyncio.Event()
        self._server = await self._loop.create_server(self._serve, "127.0.0.1", 0, backlog=1024)
        self._ready.set()
        await self._stop.wait()
        self._server.close()
        self._cpu = time.thread_time()

    def _body(self, path):
        if self.computed is not None:
            body = self.computed(path)
            if body is not None:
                return body
        if self.root is None:
            return None
        target = (self.root / urllib.parse.unquote(path).lstrip("/")).resolve()
        if self.root not in target.parents and target != self.root:
            return None
        try:
            stat = target.stat()
        except OSError:
            return None
        if not target.is_file():
            return None
        stamp = (stat.st_mtime_ns, stat.st_size)
        kept = self._files.get(path)
        if kept is None or kept[0] != stamp:
            kept = (stamp, target.read_bytes())
            self._files[path] = kept
        return kept[1]

    def _respond(self, request_head):
        """The bytes answering one request head, and whether the connection stays open."""
        lines = request_head.decode("latin-1").split("\r\n")
        parts = lines[0].split()
        if len(parts) != 3:
            return _answer("1.0", 400, b"", False, False), False
        method, target, version = parts
        wants_close = any(line.lower().replace(" ", "") == "connection:close" for line in lines[1:])
        keep_alive = not self.http10 and version == "HTTP/1.1" and not wants_close
        self.requests += 1
        if self.asked is not None:
            self.asked.append(target)
        if method not in ("GET", "HEAD"):
            status, body = 405, b""
        else:
            body = self._body(target.split("?", 1)[0])
            status, body = (200, body) if body is not None else (404, b"")
        return _answer("1.0" if self.http10 else "1.1", status, body, method == "HEAD", keep_alive), keep_alive

    def _serve(self):
        return _Connection(self)


class _Connection(asyncio.Protocol):
    """One client connection: request heads are answered in order, each after the delay (a timer,
    so a thousand delayed answers cost no thread)."""

    def __init__(self, server):
        self.server = server
        self.buffer = b""
        self.transport = None
        self.closing = False

    def connection_made(self, transport):
        self.transport = transport
        self.server.connections += 1

    def data_received(self, data):
        self.buffer += data
        while not self.closing:
            end = self.buffer.find(b"\r\n\r\n")
            if end < 0:
                if len(self.buffer) > _LONGEST_HEAD:
                    self.transport.close()
                return
            head, self.buffer = self.buffer[:end], self.buffer[end + 4:]
            answer, keep_alive = self.server._respond(head)
            self.closing = not keep_alive
            if self.server.delay:
                asyncio.get_running_loop().call_later(self.server.delay, self._send, answer, keep_alive)
            else:
                self._send(answer, keep_alive)

    def _send(self, answer, keep_alive):
        if self.transport.is_closing():
            return
        self.transport.write(answer)
        if not keep_alive:
            self.transport.close()


def served_from_memory(directory=None, delay=0.0, asked=None, http10=False, computed=None):
    """A `MemoryServer` to use in a `with` statement."""
    return MemoryServer(directory, delay=delay, asked=asked, http10=http10, computed=computed)

