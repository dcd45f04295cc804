"""The web servers the benchmarks measure against, each started as a program on a free loopback
port: `python3 -m http.server` as users start it, the same handler with a deep accept queue and
optionally keep-alive (`queue_server.py`), and nginx (Debian `nginx-light`, installed when
missing; plain, over TLS and HTTP/2, serving files or passing requests to a server behind it); a
relay that holds every answer for a delay in front of a server; and the kernel's count of listen
drops, in a network namespace of the driver's own where it may have one."""

import asyncio
import contextlib
import os
import pathlib
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = pathlib.Path(__file__).resolve().parent


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def listen_drops():
    """The kernel's count of connections dropped because a listening socket's queue was full
    (TcpExt ListenDrops), for the whole network namespace."""
    lines = [line.split() for line in pathlib.Path("/proc/net/netstat").read_text().splitlines()
             if line.startswith("TcpExt:")]
    return int(dict(zip(lines[0][1:], lines[1][1:]))["ListenDrops"])


def in_own_network():
    """Runs this program again, once, in a network namespace of its own with only a loopback
    device, when it may (as root, with `unshare`): the listen drops it then counts are its own,
    not those of other loopback servers on the machine. Returns when it cannot; nginx is
    installed first, as that needs the machine's network."""
    if os.environ.get("QUARVE_BENCH_OWN_NETWORK") or os.geteuid() != 0 or not shutil.which("unshare"):
        return
    _nginx_program()
    script = f"ip link set lo up && exec {shlex.quote(sys.executable)} {shlex.join(sys.argv)}"
    env = dict(os.environ, QUARVE_BENCH_OWN_NETWORK="1")
    sys.exit(subprocess.run(["unshare", "--net", "sh", "-c", script], env=env).returncode)


def _wait_until_listening(port, process):
    for _ in range(500):
        if process.poll() is not None:
            sys.exit(f"the server on port {port} ended at once ({process.returncode})")
        with contextlib.suppress(OSError), socket.create_connection(("127.0.0.1", port), timeout=1):
            return
        time.sleep(0.01)
    sys.exit(f"no server came up on port {port}")


@contextlib.contextmanager
def _running(argv, port, scheme="http"):
    process = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        _wait_until_listening(port, process)
        yield f"{scheme}://127.0.0.1:{port}/"
    finally:
        process.terminate()
        process.wait()


def python_http_server(python, directory):
    """`python3 -m http.server PORT --bind 127.0.0.1 --directory DIRECTORY`: accept queue 5."""
    port = free_port()
    return _running([python, "-m", "http.server", str(port), "--bind", "127.0.0.1", "--directory", str(directory)],
                    port)


def queue_server(python, directory, queue, delay=0.0, keep_alive=False, log=None):
    """The same handler with an accept queue of `queue`, every answer `delay` seconds late; with
    `keep_alive` it answers as HTTP/1.1 and keeps connections; with `log` it appends each request's
    connection number and path to that file."""
    port = free_port()
    options = (["--keep-alive"] if keep_alive else []) + (["--log", str(log)] if log else [])
    return _running([python, str(HERE / "queue_server.py"), str(port), str(directory), str(queue),
                     str(delay * 1000), *options], port)


def _nginx_program():
    found = shutil.which("nginx") or ("/usr/sbin/nginx" if pathlib.Path("/usr/sbin/nginx").exists() else None)
    if found:
        return found
    sudo = [] if subprocess.run(["id", "-u"], capture_output=True, text=True).stdout.strip() == "0" else ["sudo"]
    subprocess.run([*sudo, "apt-get", "update", "-qq"], check=True)
    subprocess.run([*sudo, "apt-get", "install", "-y", "-qq", "--no-install-recommends", "nginx-light"], check=True,
                   env={"DEBIAN_FRONTEND": "noninteractive", "PATH": "/usr/sbin:/usr/bin:/sbin:/bin"})
    return "/usr/sbin/nginx"


def _nginx_site(port, directory, tls, http2, upstream, directives=""):
    """The `server` block (and its upstream) of one nginx: files from `directory`, or every
    request passed to `upstream` over connections nginx keeps; `directives` go in the block."""
    listen = f"listen 127.0.0.1:{port}" + (" ssl" if tls else "") + (" http2" if http2 else "") + ";" + directives
    certificate = f"ssl_certificate {tls[0]}; ssl_certificate_key {tls[1]};" if tls else ""
    if upstream is None:
        return f"server {{ {listen} {certificate} root {directory}; }}"
    backend = upstream.rstrip("/").split("://", 1)[1]
    return f"""upstream backend {{ server {backend}; keepalive 64; }}
    server {{
        {listen} {certificate}
        location / {{ proxy_pass http://backend; proxy_http_version 1.1; proxy_set_header Connection ""; }}
    }}"""


@contextlib.contextmanager
def nginx(directory, tls=None, http2=False, upstream=None, log=None, directives=""):
    """nginx serving `directory` with keep-alive (its defaults otherwise: two workers here). With
    `tls`, a (certificate, key) pair, over HTTPS, offering HTTP/2 too when `http2`; with `upstream`
    (a URL) it passes every request there rather than reading `directory`; with `log` it appends
    each request's connection number (unique over the server's life) and path to that file;
    `directives` (e.g. `keepalive_requests 7;`) go in its `server` block."""
    program = _nginx_program()
    port = free_port()
    with tempfile.TemporaryDirectory(prefix="quarve-nginx-") as prefix:
        conf = pathlib.Path(prefix) / "nginx.conf"
        temp = lambda name: f"{prefix}/{name}"  # noqa: E731
        # Run as root, nginx hands requests to workers of another user, who may not read a private
        # temporary directory: they keep the benchmark's user.
        user = "user root;\n" if os.geteuid() == 0 else ""
        access_log = f"access_log {log} requests;" if log else "access_log off;"
        conf.write_text(f"""daemon off;
{user}worker_processes 2;
pid {temp('nginx.pid')};
error_log {temp('error.log')};
events {{ worker_connections 1024; }}
http {{
    log_format requests '$connection $request_uri';
    {access_log}
    default_type application/octet-stream;
    keepalive_timeout 65;
    keepalive_requests 100000;
    client_body_temp_path {temp('body')};
    proxy_temp_path {temp('proxy')};
    fastcgi_temp_path {temp('fastcgi')};
    uwsgi_temp_path {temp('uwsgi')};
    scgi_temp_path {temp('scgi')};
    {_nginx_site(port, directory, tls, http2, upstream, directives)}
}}
""")
        with _running([program, "-p", prefix, "-c", str(conf)], port, "https" if tls else "http") as url:
            yield url


class _Relay(asyncio.Protocol):
    """One client connection, passed on to the server; what the server sends back is held for the
    delay before it goes on (in order)."""

    def __init__(self, upstream_port, delay):
        self.upstream_port = upstream_port
        self.delay = delay
        self.client = None
        self.upstream = None
        self.early = []

    def connection_made(self, transport):
        self.client = transport
        asyncio.ensure_future(self._connect())

    async def _connect(self):
        loop = asyncio.get_running_loop()
        relay = self

        class Upstream(asyncio.Protocol):
            def data_received(self, data):
                loop.call_later(relay.delay, relay._to_client, data)

            def connection_lost(self, exc):
                loop.call_later(relay.delay, relay.client.close)

        try:
            self.upstream, _ = await loop.create_connection(Upstream, "127.0.0.1", self.upstream_port)
        except OSError:
            self.client.close()
            return
        for data in self.early:
            self.upstream.write(data)
        self.early = []

    def _to_client(self, data):
        if not self.client.is_closing():
            self.client.write(data)

    def data_received(self, data):
        if self.upstream is None:
            self.early.append(data)
        else:
            self.upstream.write(data)

    def connection_lost(self, exc):
        if self.upstream is not None:
            self.upstream.close()


@contextlib.contextmanager
def delayed(url, delay):
    """A relay on a port of its own (a deep accept queue) in front of the server at `url`."""
    upstream_port = int(url.rstrip("/").rsplit(":", 1)[1])
    loop = asyncio.new_event_loop()
    ready = threading.Event()
    holder = {}

    async def start():
        holder["server"] = await loop.create_server(lambda: _Relay(upstream_port, delay), "127.0.0.1", 0,
                                                    backlog=1024)
        ready.set()

    thread = threading.Thread(target=lambda: (loop.run_until_complete(start()), loop.run_forever()), daemon=True)
    thread.start()
    ready.wait()
    try:
        yield f"http://127.0.0.1:{holder['server'].sockets[0].getsockname()[1]}/"
    finally:
        loop.call_soon_threadsafe(loop.stop)
        thread.join()
