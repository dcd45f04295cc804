"""The `auth` commands through `_run_cli`: the credential variables, the listing that never shows a
secret, and login, whoami and logout against a loopback index, with a real Secret Service on a
private session bus when one can be started."""

import json
import os
import subprocess
import sys
import unittest

from cli_fixtures import (RUN_CLI, CliTestCase, ScriptedServer, keyring_session_available,
                          run_in_keyring_session)

TOKEN = "s3cret-token"
WHOAMI = {"subject": {"type": "user", "name": "ann"}, "token": {"name": "laptop", "prefix": "s3c"}}

def index_routes():
    bearer = "Bearer " + TOKEN
    return [
        {"path": "/idx/bundra-index-config.json", "body": '{"api_root": "http://127.0.0.1:{port}/api/"}'},
        {"path": "/idx/index.json", "body": "{}", "authorization": bearer},
        {"path": "/idx/index.json", "status": 401},
        {"path": "/api/v1/whoami", "body": json.dumps(WHOAMI), "authorization": bearer},
        {"path": "/api/v1/whoami", "status": 401},
    ]


class CredentialVariablesTest(CliTestCase):
    def without_secret_service(self):
        """The store opens, but no Secret Service answers on the session bus."""
        del self.env["BUNDRA_TEST_CREDENTIAL_STORE"]
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + self.path("no-bus")

    def test_status_lists_the_variable_and_never_its_secret(self):
        pattern = "http://127.0.0.1:8931/**"
        self.env.update({"BUNDRA_CRED_X": pattern, "BUNDRA_CRED_X_BEARER_TOKEN": "s3cret",
                         "BUNDRA_CRED_B": "https://b.example/**", "BUNDRA_CRED_B_BASIC_USER": "s3cret-user",
                         "BUNDRA_CRED_B_BASIC_PASS": "s3cret-pass"})
        status = self.assert_ok(self.bundra("auth", "status"))
        self.assertTrue(status.stdout.startswith("note: no OS keyring backend is available ("), status.stdout)
        self.assertTrue(status.stdout.endswith(
            f"         Env BUNDRA_CRED_B  https://b.example/**\n         Env BUNDRA_CRED_X  {pattern}\n"),
            status.stdout)
        self.assertNotIn("s3cret", status.stdout + status.stderr)

    def test_several_default_indexes(self):
        self.env["BUNDRA_DEFAULT_INDEX"] = "https://a.example/,https://b.example/"
        status = self.assert_ok(self.bundra("auth", "status"))
        self.assertTrue(status.stdout.startswith("note: more than one default index is configured; no entry\n"
                                                 "is marked as the default index\n"), status.stdout)
        login = self.bundra("auth", "login", "--token-stdin")
        self.assertEqual(login.returncode, 1)
        self.assertIn("error: more than one default index is configured (https://a.example/, https://b.example/); "
                      "pass an explicit index URL", login.stderr)

    def test_a_lone_token_fails_every_command_but_whoami(self):
        self.env["BUNDRA_CRED_X_BEARER_TOKEN"] = "s3cret"
        for args in (["auth", "status"], ["sources"]):
            with self.subTest(args=args):
                failed = self.bundra(*args)
                self.assertEqual(failed.returncode, 1)
                self.assertIn("error: please specify URL pattern BUNDRA_CRED_X for credential", failed.stderr)
                self.assertNotIn("s3cret", failed.stdout + failed.stderr)

    def test_whoami_uses_the_environment_token(self):
        self.without_secret_service()
        server = ScriptedServer(index_routes(), self.root)
        try:
            self.env.update({"BUNDRA_CRED_IDX": server.url + "**", "BUNDRA_CRED_IDX_BEARER_TOKEN": TOKEN})
            shown = self.assert_ok(self.bundra("auth", "whoami", server.url + "idx/"))
            self.assertEqual(shown.stdout, f"    Checking identity on index `{server.url}idx/`\n"
                                           "       Using credential from `BUNDRA_CRED_IDX`\n"
                                           "     Subject user ann\n  Token name laptop\nToken prefix s3c\n")
            whoami = [r for r in server.logged() if r["path"] == "/api/v1/whoami"]
            self.assertEqual(len(whoami), 1)
            self.assertEqual(whoami[0]["headers"]["authorization"], "Bearer " + TOKEN)
            self.assertNotIn(TOKEN, shown.stdout + shown.stderr)
        finally:
            server.close()

    def test_login_without_a_secret_service_prints_the_variables(self):
        self.without_secret_service()
        server = ScriptedServer(index_routes(), self.root)
        try:
            index = server.url + "idx/"
            result = subprocess.run([sys.executable, "-c", RUN_CLI, "bundra", "auth", "login", "--token-stdin", index],
                                    input=TOKEN + "\n", cwd=self.root, env=self.env, capture_output=True, text=True,
                                    timeout=60)
        finally:
            server.close()
        self.assertEqual(result.returncode, 1)
        self.assertIn("error: credential not stored: no OS keyring backend on this host", result.stderr)
        port = server.url.rsplit(":", 1)[1].strip("/")
        name = f"127_0_0_1_{port}"
        self.assertIn("so the credential\nwas not stored.\nTo authenticate on this host, set these environment "
                      "variables\ninstead, replacing `<token>` with the token you entered:\n"
                      f"  BUNDRA_CRED_{name}={index}**\n  BUNDRA_CRED_{name}_BEARER_TOKEN=<token>\n", result.stdout)
        self.assertNotIn(TOKEN, result.stdout + result.stderr)


@unittest.skipUnless(keyring_session_available(), "needs dbus-run-session and gnome-keyring-daemon")
class KeyringLoginTest(CliTestCase):
    def test_login_status_whoami_logout(self):
        server = ScriptedServer(index_routes(), self.root)
        index = server.url + "idx/"
        try:
            login, status, whoami, logout, after = run_in_keyring_session(self, [
                [["auth", "login", "--token-stdin", index], TOKEN + "\n", {}],
                [["auth", "status"], "", {}],
                [["auth", "whoami", index], "", {}],
                [["auth", "logout", index], "", {}],
                [["auth", "status"], "", {}],
            ])
        finally:
            server.close()
        if login[0] != 0 and "unlock your OS keyring" in login[2]:
            self.skipTest("the Secret Service refused to store")
        self.assertEqual(login[0], 0, login[2])
        self.assertEqual(login[1], f"  Logging in to index `{index}`\n")
        self.assertIn(f"      Stored credential for `{index}` (validated (read, api))\n", login[2])
        self.assertEqual(status[0], 0, status[2])
        self.assertTrue(status[1].startswith(f"      Stored {index}  validated (read, api)\n"), status[1])
        self.assertIn("             subject: user ann\n", status[1])
        self.assertEqual(whoami[0], 0, whoami[2])
        self.assertIn(f"       Using stored credential for `{index}`\n     Subject user ann\n", whoami[1])
        self.assertEqual(logout[0], 0, logout[2])
        self.assertIn(f"     Removed stored credential for `{index}`", logout[2])
        self.assertEqual(after[1], "No credentials configured (no stored credentials, no `BUNDRA_CRED_*` variables).\n")
        for result in (login, status, whoami, logout, after):
            self.assertNotIn(TOKEN, result[1] + result[2])


if __name__ == "__main__":
    unittest.main()
