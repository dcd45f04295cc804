"""`publish` through `_run_cli`: an archive built by `bundra build` goes up to a loopback index in
one multipart upload with the bearer token; refusals carry the next step to take."""

import hashlib
import json
import os
import unittest

from bundra_fixtures import skip_if_within_a_project
from cli_fixtures import CliTestCase, ScriptedServer, keyring_session_available, run_in_keyring_session

TOKEN = "s3cret-publish-token"
SOURCE = "package Widgets;\n"


def write_publishable_project(directory):
    os.makedirs(os.path.join(directory, "LICENSES"))
    files = {"widgets.sysml": SOURCE, "LICENSES/MIT.txt": "MIT License\n", "README.md": "# Widgets\n",
             "CHANGELOG.md": "## 1.0.0\n",
             ".project.json": json.dumps({"name": "widgets", "publisher": "acme", "version": "1.0.0",
                                         "license": "MIT"}),
             ".meta.json": json.dumps({"index": {"Widgets": "widgets.sysml"},
                                       "created": "2025-01-01T00:00:00.000000Z",
                                       "metamodel": "https://www.omg.org/spec/SysML/20250201",
                                       "checksum": {"widgets.sysml": {"value": hashlib.sha256(SOURCE.encode()).hexdigest(),
                                                                      "algorithm": "SHA256"}}})}
    for name, text in files.items():
        with open(os.path.join(directory, name), "w", encoding="utf-8") as f:
            f.write(text)


def index_routes(upload_status, upload_body='{"created": true}', authorization="Bearer " + TOKEN):
    return [
        {"path": "/idx/bundra-index-config.json", "body": '{"api_root": "http://127.0.0.1:{port}/api/"}'},
        {"path": "/api/v1/upload", "method": "POST", "status": upload_status, "body": upload_body,
         "authorization": authorization},
        {"path": "/api/v1/upload", "method": "POST", "status": 401, "body": '{"detail": "bad token"}'},
    ]


class PublishTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.project = self.path("widgets")
        os.makedirs(self.project)
        write_publishable_project(self.project)
        self.assert_ok(self.bundra("build", cwd=self.project))
        self.archive = os.path.join(self.project, "output", "widgets-1.0.0.kpar")

    def serve(self, routes):
        server = ScriptedServer(routes, self.root)
        self.addCleanup(server.close)
        return server

    def test_the_built_archive_goes_up_with_the_bearer_token(self):
        server = self.serve(index_routes(201))
        self.env.update({"BUNDRA_CRED_IDX": server.url + "**", "BUNDRA_CRED_IDX_BEARER_TOKEN": TOKEN})
        published = self.assert_ok(self.bundra("publish", "--index", server.url + "idx/", cwd=self.project))
        self.assertEqual(published.stdout, "")
        self.assertTrue(published.stderr.endswith("   Published new project successfully\n"), published.stderr)
        uploads = [r for r in server.logged() if r["path"] == "/api/v1/upload"]
        self.assertEqual(len(uploads), 1)
        self.assertEqual(uploads[0]["headers"]["authorization"], "Bearer " + TOKEN)
        self.assertTrue(uploads[0]["headers"]["content-type"].startswith("multipart/form-data; boundary="))
        with open(self.archive, "rb") as f:
            self.assertIn(f.read(), uploads[0]["body"])
        self.assertNotIn(TOKEN, published.stdout + published.stderr)

        server_again = self.serve(index_routes(200, "{}"))
        self.env["BUNDRA_CRED_IDX"] = server_again.url + "**"
        again = self.assert_ok(self.bundra("publish", self.archive, "--index", server_again.url + "idx/"))
        self.assertTrue(again.stderr.endswith("   Published new release successfully\n"), again.stderr)

    def test_refusals_and_their_hints(self):
        server = self.serve(index_routes(201))
        index = server.url + "idx/"
        no_bearer = self.bundra("publish", "--index", index, "--trusted-publishing", "never", cwd=self.project)
        self.assertEqual(no_bearer.returncode, 1)
        self.assertIn(f"\nor run `bundra auth login {index}` to store one\n", no_bearer.stderr)

        self.env.update({"BUNDRA_CRED_IDX": server.url + "**", "BUNDRA_CRED_IDX_BEARER_TOKEN": "wrong"})
        refused = self.bundra("publish", "--index", index, cwd=self.project)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("401", refused.stderr)
        self.assertNotIn("bundra auth login", refused.stderr)

        with self.subTest("outside a project"):
            skip_if_within_a_project(self, self.root)
            missing = self.bundra("publish", "--index", index, cwd=self.root)
            self.assertIn("error: unable to find interchange project in current directory", missing.stderr)
        os.remove(self.archive)
        not_built = self.bundra("publish", "--index", index, cwd=self.project)
        self.assertIn(f"error: KPAR file not found at `{self.archive}`, run `bundra build` first", not_built.stderr)

    def test_an_index_without_an_api_is_refused_before_any_credential(self):
        server = self.serve([{"path": "/idx/bundra-index-config.json", "body": "{}"}])
        refused = self.bundra("publish", "--index", server.url + "idx/", cwd=self.project)
        self.assertIn(f"error: index `{server.url}idx/` does not advertise a publish endpoint,\n", refused.stderr)
        self.assertEqual(server.requests(), ["/idx/bundra-index-config.json"])

    def test_an_upload_whose_connection_breaks_is_sent_once_and_fails(self):
        # The index configuration is read over a connection the server keeps, where a reused
        # connection that breaks would otherwise have the upload sent again (and this server
        # would accept the second one).
        server = self.serve([index_routes(201)[0],
                             {"path": "/api/v1/upload", "method": "POST", "reset_after_body": True, "times": 1},
                             {"path": "/api/v1/upload", "method": "POST", "status": 201, "body": "{}"}])
        self.env.update({"BUNDRA_CRED_IDX": server.url + "**", "BUNDRA_CRED_IDX_BEARER_TOKEN": TOKEN})
        broken = self.bundra("publish", "--index", server.url + "idx/", cwd=self.project)
        self.assertEqual(server.requests(), ["/idx/bundra-index-config.json", "/api/v1/upload"])
        self.assertEqual(broken.returncode, 1, broken.stderr)
        upload_url = server.url + "api/v1/upload"
        self.assertIn(f"error: HTTP request failed: error sending request for url ({upload_url}): ", broken.stderr)
        self.assertIn("the server may have received it", broken.stderr)
        self.assertNotIn("successfully", broken.stderr)

    @unittest.skipUnless(keyring_session_available(), "needs dbus-run-session and gnome-keyring-daemon")
    def test_a_refused_stored_credential_names_the_login_to_renew(self):
        login_routes = [{"path": "/idx/index.json", "body": "{}", "authorization": "Bearer " + TOKEN},
                        {"path": "/idx/index.json", "status": 401}]
        server = self.serve(index_routes(201, authorization="Bearer another-token") + login_routes)
        index = server.url + "idx/"
        login, publish = run_in_keyring_session(self, [
            [["auth", "login", "--token-stdin", index], TOKEN, {}],
            [["publish", self.archive, "--index", index], "", {}],
        ])
        if login[0] != 0 and "unlock your OS keyring" in login[2]:
            self.skipTest("the Secret Service refused to store")
        self.assertEqual(login[0], 0, login[2])
        self.assertEqual(publish[0], 1, publish[2])
        self.assertIn(f"\nre-run `bundra auth login {index}` to store a fresh token\n", publish[2])
        self.assertNotIn(TOKEN, publish[1] + publish[2])


if __name__ == "__main__":
    unittest.main()
