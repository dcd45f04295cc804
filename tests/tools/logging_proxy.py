#!/usr/bin/env python3
"""A forwarding HTTP proxy on loopback for tests: it passes plain-HTTP requests on to the server
they name and logs each one.

Usage: logging_proxy.py LOG [LIFETIME_SECONDS]

Each request is appended to LOG as one line, `<method> <absolute URL> <authorization>`, where
<authorization> is the scheme of its Authorization header ("Basic", "Bearer") or "-" when it has
none. Only the absolute-form requests of plain HTTP are forwarded; CONNECT is refused (405).
The chosen port is printed on the first line of standard output. The proxy stops when its
standard input closes or after LIFETIME_SECONDS (default 300).
"""

import http.client
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

# Hop-by-hop headers: they describe one connection, not the request.
HOP_BY_HOP = {"connection", "proxy-connection", "keep-alive", "proxy-authorization", "te", "trailer",
              "transfer-encoding", "upgrade"}


def main():
    log_path = sys.argv[1]
    lifetime = float(sys.argv[2]) if len(sys.argv) > 2 else 300.0
    log_lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def read_body(self):
            if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
                body = b""
                while True:
                    size = int(self.rfile.readline().split(b";")[0], 16)
                    chunk = self.rfile.read(size + 2)[:size]
                    if size == 0:
                        while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                            pass
                        return body
                    body += chunk
            return self.rfile.read(int(self.headers.get("Content-Length", "0")))

        def forward(self):
            authorization = self.headers.get("Authorization")
            with log_lock, open(log_path, "a", encoding="utf-8") as log:
                log.write(f"{self.command} {self.path} {authorization.split(' ')[0] if authorization else '-'}\n")
            target = urllib.parse.urlsplit(self.path)
            body = self.read_body()
            headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP_BY_HOP}
            if body or self.command in ("POST", "PUT"):
                headers["Content-Length"] = str(len(body))
            upstream = http.client.HTTPConnection(target.hostname, target.port or 80, timeout=60)
            path = target.path + (f"?{target.query}" if target.query else "")
            upstream.request(self.command, path or "/", body=body, headers=headers)
            answer = upstream.getresponse()
            payload = answer.read()
            self.send_response(answer.status, answer.reason)
            for name, value in answer.getheaders():
                if name.lower() not in HOP_BY_HOP and name.lower() != "content-length":
                    self.send_header(name, value)
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(payload)
            upstream.close()

        def do_CONNECT(self):
            self.send_error(405)

        do_GET = do_HEAD = do_POST = do_PUT = do_DELETE = forward

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    stopped = threading.Event()
    threading.Thread(target=lambda: (sys.stdin.read(), stopped.set()), daemon=True).start()
    stopped.wait(lifetime)
    server.shutdown()


if __name__ == "__main__":
    main()
