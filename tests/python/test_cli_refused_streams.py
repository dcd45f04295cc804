"""An HTTP/2 server that ends each connection with a GOAWAY after a few requests (nginx's
`keepalive_requests`) refuses, unanswered, the streams past the last one it serves there: each such
GET goes out once more on a new connection, so a lock that asks for hundreds of files at once still
succeeds, and no file is served twice."""

import collections
import json
import os
import shutil
import socket
import subprocess
import time
import unittest

from cli_fixtures import CliTestCase, make_ca_and_server, read_text

PACKAGES = 100


def write_chain_index(root):
    """`PACKAGES` projects, each of two versions using the next one and one further on."""
    meta = {"index": {}, "created": "2025-01-01T00:00:00Z"}

    def write(path, value):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            json.dump(value, f)

    use = lambda i: {"resource": f"pkg:bundra/bench/pkg{i}", "versionConstraint": "^1.0.0"}
    for i in range(PACKAGES):
        usages = [use(j) for j in (i + 1, i + 3) if j < PACKAGES]
        base = os.path.join(root, "bench", f"pkg{i}")
        write(os.path.join(base, "versions.json"), {"versions": [
            {"version": v, "usage": usages, "kpar_size": 1, "kpar_digest": "sha256:" + "0" * 64}
            for v in ("1.1.0", "1.0.0")]})
        for v in ("1.1.0", "1.0.0"):
            write(os.path.join(base, v, ".project.json"),
                  {"name": f"pkg{i}", "publisher": "bench", "version": v, "usage": usages})
            write(os.path.join(base, v, ".meta.json"), meta)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


@unittest.skipUnless(shutil.which("nginx") and shutil.which("openssl"), "needs nginx and openssl")
class RefusedStreamsTest(CliTestCase):
    def start_nginx(self, requests_per_connection):
        """nginx serving `index/` over TLS and HTTP/2, ending each connection after so many requests;
        its access log names each request it served."""
        work = self.path(f"nginx{requests_per_connection}")
        os.makedirs(os.path.join(work, "temp"))
        port = free_port()
        ca = self.path("ca")
        conf = f"""{"user root;" if os.geteuid() == 0 else ""} worker_processes 1; daemon off;
pid {work}/nginx.pid; error_log {work}/error.log;
events {{ worker_connections 1024; }}
http {{
  log_format served '$request_uri'; access_log {work}/access.log served;
  keepalive_requests {requests_per_connection}; default_type application/json;
  client_body_temp_path {work}/temp; proxy_temp_path {work}/temp; fastcgi_temp_path {work}/temp;
  uwsgi_temp_path {work}/temp; scgi_temp_path {work}/temp;
  server {{ listen 127.0.0.1:{port} ssl http2; root {self.path("index")};
            ssl_certificate {ca}/server.crt; ssl_certificate_key {ca}/server.key; }}
}}
"""
        with open(os.path.join(work, "nginx.conf"), "w", encoding="utf-8") as f:
            f.write(conf)
        server = subprocess.Popen(["nginx", "-c", os.path.join(work, "nginx.conf"), "-e",
                                   os.path.join(work, "error.log")], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        self.addCleanup(server.wait, 10)
        self.addCleanup(server.terminate)
        for _ in range(200):
            try:
                socket.create_connection(("127.0.0.1", port), 1).close()
                break
            except OSError:
                time.sleep(0.05)
        return f"https://localhost:{port}/", os.path.join(work, "access.log")

    def test_streams_refused_by_goaway_are_sent_again(self):
        write_chain_index(self.path("index"))
        os.makedirs(self.path("ca"))
        make_ca_and_server(self.path("ca"))
        self.env = dict(self.env, SSL_CERT_FILE=self.path("ca", "ca.crt"))
        self.env.pop("SSL_CERT_DIR", None)
        for requests_per_connection in (1, 5):
            with self.subTest(requests_per_connection=requests_per_connection):
                url, access_log = self.start_nginx(requests_per_connection)
                app = self.path(f"app{requests_per_connection}")
                os.makedirs(app)
                with open(os.path.join(app, ".project.json"), "w", encoding="utf-8") as f:
                    json.dump({"name": "app", "version": "0.1.0", "usage": [
                        {"resource": "pkg:bundra/bench/pkg0", "versionConstraint": "^1.0.0"}]}, f)
                with open(os.path.join(app, ".meta.json"), "w", encoding="utf-8") as f:
                    json.dump({"index": {}, "created": "2025-01-01T00:00:00Z"}, f)
                self.assert_ok(self.bundra("lock", "--default-index", url, cwd=app))
                locked = read_text(os.path.join(app, "bundra-lock.toml"))
                self.assertIn(f'name = "pkg{PACKAGES - 1}"', locked)
                served = collections.Counter(read_text(access_log).split())
                self.assertEqual([path for path, times in served.items() if times > 1], [])
                self.assertIn(f"/bench/pkg{PACKAGES - 1}/versions.json", served)


if __name__ == "__main__":
    unittest.main()
