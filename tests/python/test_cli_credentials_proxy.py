"""Credentials for a server of this machine never pass through a proxy: with `http_proxy` naming a
logging proxy on loopback and no `no_proxy`, requests that carry credentials to 127.0.0.1 (an
index behind bearer or basic authentication, a git repository whose URL holds user information)
go direct, while plain requests still take the proxy."""

import base64
import os
import subprocess
import sys

from cli_fixtures import TOOLS_DIR, CliTestCase, ScriptedServer, read_text, write_project
from test_cli_git_usages import bare_repository

USER, SECRET = "alice", "s3cret-token"
BASIC = "Basic " + base64.b64encode(f"{USER}:{SECRET}".encode()).decode()
LIB_USAGE = {"resource": "pkg:bundra/acme/lib", "versionConstraint": "^1.0.0"}


class LoggingProxy:
    """tests/tools/logging_proxy.py on loopback: forwards plain HTTP and logs every request."""

    def __init__(self, work_dir):
        self.log_path = os.path.join(work_dir, "proxy.log")
        self.process = subprocess.Popen([sys.executable, os.path.join(TOOLS_DIR, "logging_proxy.py"),
                                         self.log_path, "120"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True)
        self.url = f"http://127.0.0.1:{int(self.process.stdout.readline())}"

    def requests(self):
        """Every request so far as (method, URL, authorization scheme or "-")."""
        if not os.path.exists(self.log_path):
            return []
        return [tuple(line.split(" ")) for line in read_text(self.log_path).splitlines()]

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)
        self.process.stdout.close()


class CredentialsGoDirectTest(CliTestCase):
    def setUp(self):
        super().setUp()
        os.makedirs(self.path("proxy"))
        self.proxy = LoggingProxy(self.path("proxy"))
        self.addCleanup(self.proxy.close)
        for name in ("no_proxy", "NO_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"):
            self.env.pop(name, None)
        self.env["http_proxy"] = self.proxy.url
        self.app = write_project(self.path("app"), "app", version="0.1.0")

    def serve(self, route, name):
        os.makedirs(self.path(name))
        server = ScriptedServer([route], self.path(name))
        self.addCleanup(server.close)
        return server

    def assert_no_credentials_through_the_proxy(self):
        carried = [request for request in self.proxy.requests() if request[2] != "-"]
        self.assertEqual(carried, [])

    def test_an_index_behind_authentication_is_asked_direct(self):
        self.index_with_lib()
        write_project(self.app, "app", version="0.1.0", usages=[LIB_USAGE])
        cases = [
            ("bearer", "Bearer " + SECRET, {"BUNDRA_CRED_IDX_BEARER_TOKEN": SECRET}),
            ("basic", BASIC, {"BUNDRA_CRED_IDX_BASIC_USER": USER, "BUNDRA_CRED_IDX_BASIC_PASS": SECRET}),
        ]
        for name, authorization, variables in cases:
            with self.subTest(name):
                server = self.serve({"path": "/", "directory": self.path("index"), "authorization": authorization},
                                    f"server-{name}")
                saved = dict(self.env)
                self.env.update(variables, BUNDRA_CRED_IDX=server.url + "**")
                locked = self.bundra("lock", "--default-index", server.url, cwd=self.app)
                self.env = saved
                self.assertEqual(locked.returncode, 0, locked.stderr)
                self.assertIn("pkg:bundra/acme/lib", read_text(os.path.join(self.app, "bundra-lock.toml")))
                self.assertIn(authorization, [request["headers"].get("authorization") for request in server.logged()])
                self.assert_no_credentials_through_the_proxy()
        # Requests without credentials still take the proxy: the test would see one that did not.
        self.assertTrue(self.proxy.requests())

    def test_a_git_repository_with_user_information_is_fetched_direct(self):
        bare_repository(write_project(self.path("lib-tree"), "lib"), self.path("repos", "lib.git"))
        server = self.serve({"path": "/git/", "git_root": self.path("repos"), "authorization": BASIC}, "server")
        url = server.url.replace("http://", f"http://{USER}:{SECRET}@") + "git/lib.git"
        self.assert_ok(self.bundra("add", "git+" + url, "--no-sync", cwd=self.app))
        self.assert_ok(self.bundra("sync", "--no-index", cwd=self.app))
        self.assertTrue(os.path.isdir(os.path.join(self.app, ".bundra", "lib")))
        self.assert_no_credentials_through_the_proxy()
        self.assertTrue(any(request["headers"].get("authorization") == BASIC for request in server.logged()))
