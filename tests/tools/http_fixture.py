#!/usr/bin/env python3
"""A scripted HTTP server on loopback for tests.

Usage: http_fixture.py ROUTES LOG [LIFETIME_SECONDS]

ROUTES is a JSON file: {"routes": [{"path": "/a", "method": "GET", "status": 200,
"headers": {"Name": "value"}, "body": "text", "body_file": "/path", "body_size": 0, "delay": 0.0,
"authorization": "Bearer t", "gzip": false, "body_encoding": "utf-8", "cut_after": null}]}.
A route with "authorization" answers only requests
carrying exactly that Authorization header; the first route that fits answers. "{port}" in header
values and bodies is replaced by the server's port; "body_file" sends that file's bytes after the
body; "body_size" sends that many "x"; "gzip" sends the body gzip-compressed; "body_encoding"
encodes the body text (a charset Python knows); "cut_after" sends only that many bytes of the body
(its Content-Length still announces all of it) and then closes the connection.
Unknown paths answer 404. Each request is appended to LOG as:
    REQUEST <method> <path>
    HEADER <name>: <value>
    BODYHEX <hex of the body>
    END
The chosen port is printed on the first line of standard output. The server stops when its
standard input closes or after LIFETIME_SECONDS (default 300).
"""

import gzip
import json
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def main():
    routes_path, log_path = sys.argv[1], sys.argv[2]
    lifetime = float(sys.argv[3]) if len(sys.argv) > 3 else 300.0
    with open(routes_path, encoding="utf-8") as f:
        routes = json.load(f)["routes"]
    # The routes of each path and method in file order, so a request costs one lookup.
    routes_by_target = {}
    for r in routes:
        routes_by_target.setdefault((r["path"], r.get("method", "GET")), []).append(r)
    log_lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        # Headers and body go out in separate writes; with Nagle's algorithm on, each answer
        # would wait for the client's delayed acknowledgement (about 40 ms).
        disable_nagle_algorithm = True

        def log_message(self, *args):
            pass

        def handle_any(self):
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
                return next((r for r in candidates if r.get("authorization") in (None, authorization)), None)

            route = first_fit(self.command)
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

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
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
