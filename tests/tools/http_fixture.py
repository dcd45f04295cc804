#!/usr/bin/env python3
"""A scripted HTTP server on loopback for tests.

Usage: http_fixture.py ROUTES LOG [LIFETIME_SECONDS]

ROUTES is a JSON file: {"routes": [{"path": "/a", "method": "GET", "status": 200,
"headers": {"Name": "value"}, "body": "text", "body_file": "/path", "body_size": 0, "delay": 0.0,
"authorization": "Bearer t", "gzip": false, "body_encoding": "utf-8", "cut_after": null, "gate": 0,
"reset_after_body": false, "times": null}], "tls": {"certificate": "/path", "key": "/path"}}.
With "tls" the server speaks HTTPS with that certificate chain and key.
A route with "authorization" answers only requests
carrying exactly that Authorization header; the first route that fits answers (exact paths before
prefix routes). "{port}" in header
values and bodies is replaced by the server's port; "body_file" sends that file's bytes after the
body; "body_size" sends that many "x"; "gzip" sends the body gzip-compressed; "body_encoding"
encodes the body text (a charset Python knows); "cut_after" sends only that many bytes of the body
(its Content-Length still announces all of it) and then closes the connection; "gate" holds the
answer until that many requests of routes with a gate have arrived (requests that run together),
and answers 504 when they have not within 30 seconds; "reset_after_body" reads and logs the request,
body included, and then resets the connection without an answer; "times" lets an exact route answer
only that many requests, later ones going to the routes after it.
A route with "directory" or "git_root" takes its "path" (ending in "/") as a prefix. "directory"
serves the files below that directory to GET and HEAD requests, byte for byte (a directory
redirects to its "/" form and lists its entries); "git_root" serves the repositories below that
directory through `git http-backend` (smart HTTP). Such a route with "authorization" answers
other requests under its prefix with a 401 page (with a Basic challenge for git, which asks for
credentials only then).
Unknown paths answer 404. Each request is appended to LOG as:
    REQUEST <method> <path>
    HEADER <name>: <value>
    BODYHEX <hex of the body>
    END
LOG.in_flight holds the most requests the server held at once so far, each counted from its
arrival until its answer is sent (or its connection reset).
The chosen port is printed on the first line of standard output. The server stops when its
standard input closes or after LIFETIME_SECONDS (default 300).
"""

import gzip
import json
import os
import socket
import ssl
import struct
import subprocess
import sys
import threading
import time
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer


def is_prefix_route(route):
    return "directory" in route or "git_root" in route


def git_backend_answer(route, method, rest, headers, body):
    """Runs `git http-backend` as a CGI program; returns its status, headers and body."""
    path_info, _, query = rest.partition("?")
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "GIT_PROJECT_ROOT": route["git_root"],
        "GIT_HTTP_EXPORT_ALL": "1",
        "GIT_CONFIG_NOSYSTEM": "1",
        "REQUEST_METHOD": method,
        "PATH_INFO": path_info,
        "QUERY_STRING": query,
        "CONTENT_TYPE": headers.get("Content-Type", ""),
        "CONTENT_LENGTH": str(len(body)),
        "REMOTE_ADDR": "127.0.0.1",
        "REMOTE_USER": "fixture",
    }
    for name in ("Git-Protocol", "Content-Encoding"):
        if name in headers:
            env["HTTP_" + name.upper().replace("-", "_")] = headers[name]
    output = subprocess.run(["git", "http-backend"], input=body, env=env, capture_output=True).stdout
    head, _, payload = output.partition(b"\r\n\r\n")
    status, answer_headers = 200, []
    for line in head.decode("latin-1").split("\r\n"):
        name, _, value = line.partition(": ")
        if name.lower() == "status":
            status = int(value.split()[0])
        elif name:
            answer_headers.append((name, value))
    return status, answer_headers, payload


class FixtureServer(ThreadingHTTPServer):
    # An accept queue as deep as the servers users run: with Python's five, a burst of requests
    # on a busy machine lost connections to the kernel's retry, which a client reads as overload.
    request_queue_size = 128


GATE_SECONDS = 30


def main():
    routes_path, log_path = sys.argv[1], sys.argv[2]
    lifetime = float(sys.argv[3]) if len(sys.argv) > 3 else 300.0
    with open(routes_path, encoding="utf-8") as f:
        script = json.load(f)
    routes = script["routes"]
    # The routes of each path and method in file order, so a request costs one lookup.
    routes_by_target = {}
    for r in routes:
        routes_by_target.setdefault((r["path"], r.get("method", "GET")), []).append(r)
    # Prefix routes answer what no exact route does, in file order.
    prefix_routes = [r for r in routes if is_prefix_route(r)]
    log_lock = threading.Lock()
    uses_lock = threading.Lock()
    uses = {id(r): 0 for r in routes}  # requests each route answered, for "times"
    gate_changed = threading.Condition()
    gate = {"arrived": 0}
    in_flight_lock = threading.Lock()
    in_flight = {"now": 0, "most": 0}

    def count_in_flight(step):
        """Counts a request in (1) or out (-1); a new most is written before the answer goes."""
        with in_flight_lock:
            in_flight["now"] += step
            if in_flight["now"] > in_flight["most"]:
                in_flight["most"] = in_flight["now"]
                with open(log_path + ".in_flight", "w", encoding="utf-8") as f:
                    f.write(str(in_flight["most"]))

    def pass_gate(needed):
        """Counts this request in and waits until `needed` have arrived; False on time-out."""
        with gate_changed:
            gate["arrived"] += 1
            gate_changed.notify_all()
            return gate_changed.wait_for(lambda: gate["arrived"] >= needed, timeout=GATE_SECONDS)

    class Handler(SimpleHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        # Headers and body go out in separate writes; with Nagle's algorithm on, each answer
        # would wait for the client's delayed acknowledgement (about 40 ms).
        disable_nagle_algorithm = True

        def log_message(self, *args):
            pass

        def send_payload(self, status, headers, payload):
            self.send_response(status)
            for name, value in headers:
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(payload)

        def reset_connection(self):
            """Drops the connection with a reset rather than an orderly close."""
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
            self.close_connection = True

        def answer_prefix_route(self, route, body):
            rest = "/" + self.path[len(route["path"]):]
            wanted = route.get("authorization")
            if wanted is not None and self.headers.get("Authorization") != wanted:
                if "git_root" in route:
                    self.send_payload(401, [("WWW-Authenticate", 'Basic realm="fixture"')], b"login required")
                else:
                    self.send_error(401, "login required")
            elif "git_root" in route:
                self.send_payload(*git_backend_answer(route, self.command, rest, self.headers, body))
            else:
                self.send_file(route["directory"], rest)

        def send_file(self, directory, rest):
            self.path, self.directory = rest, directory
            path = self.translate_path(rest)
            if os.path.isdir(path):  # the standard redirect to the "/" form, or a listing
                standard = SimpleHTTPRequestHandler.do_HEAD if self.command == "HEAD" else SimpleHTTPRequestHandler.do_GET
                standard(self)
                return
            # Read whole before answering, so that the length and the bytes sent agree even when a
            # test rewrites the file as soon as it has its answer.
            try:
                with open(path, "rb") as f:
                    payload = f.read()
            except OSError:
                self.send_error(404, "File not found")
                return
            self.send_payload(200, [("Content-Type", self.guess_type(path))], payload)

        def handle_any(self):
            count_in_flight(1)
            try:
                self.answer_any()
            finally:
                count_in_flight(-1)

        def answer_any(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            with log_lock, open(log_path, "a", encoding="utf-8") as log:
                log.write(f"REQUEST {self.command} {self.path}\n")
                for name, value in self.headers.items():
                    log.write(f"HEADER {name}: {value}\n")
                log.write(f"BODYHEX {body.hex()}\nEND\n")
            authorization = self.headers.get("Authorization")

            def first_fit(method):
                candidates = routes_by_target.get((self.path, method), ())
                with uses_lock:
                    route = next((r for r in candidates if r.get("authorization") in (None, authorization)
                                  and uses[id(r)] < (r.get("times") or float("inf"))), None)
                    if route is not None:
                        uses[id(route)] += 1
                return route

            def prefix_fits(r, method):
                if "directory" in r:
                    return self.path.startswith(r["path"]) and method in ("GET", "HEAD")
                return self.path.startswith(r["path"])

            route = first_fit(self.command)
            if route is None:
                route = next((r for r in prefix_routes if prefix_fits(r, self.command)), None)
            if route is not None and route.get("gate") and not pass_gate(route["gate"]):
                self.send_payload(504, [], b"the gate was not reached")
                return
            if route is not None and route.get("reset_after_body"):
                self.reset_connection()
                return
            if route is not None and is_prefix_route(route):
                self.answer_prefix_route(route, body)
                return
            if route is None and self.command == "HEAD":
                route = first_fit("GET")
            if route is None:
                route = {"status": 404, "body": "not found"}
            time.sleep(route.get("delay", 0))
            port = str(self.server.server_address[1])
            payload = route.get("body", "").replace("{port}", port).encode(route.get("body_encoding") or "utf-8")
            if "body_file" in route:
                with open(route["body_file"], "rb") as f:
                    payload += f.read()
            payload += b"x" * route.get("body_size", 0)
            if route.get("gzip"):
                payload = gzip.compress(payload)
            self.send_response(route.get("status", 200))
            if route.get("gzip"):
                self.send_header("Content-Encoding", "gzip")
            for name, value in route.get("headers", {}).items():
                self.send_header(name, value.replace("{port}", port))
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            if self.command == "HEAD":
                return
            cut_after = route.get("cut_after")
            if cut_after is None:
                self.wfile.write(payload)
                return
            self.wfile.write(payload[:cut_after])
            self.wfile.flush()
            self.close_connection = True

        do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = handle_any

    server = FixtureServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if "tls" in script:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(script["tls"]["certificate"], script["tls"]["key"])
        # The handshake runs in the request's thread; a client that refuses the certificate is
        # the point of such a test, not an error worth a trace.
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
        server.handle_error = lambda request, address: None
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    deadline = time.monotonic() + lifetime
    watcher = threading.Thread(target=sys.stdin.read, daemon=True)
    watcher.start()
    while watcher.is_alive() and time.monotonic() < deadline:
        watcher.join(0.2)
    server.shutdown()


if __name__ == "__main__":
    main()
