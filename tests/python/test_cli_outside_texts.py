"""Names and texts from outside through `_run_cli`: archives and `.meta.json` files naming paths with
control characters are refused, server texts reach the terminal with their control characters
escaped, and an index archive is verified before its project is installed, even when it lists
no source file."""

import hashlib
import json
import os
import unittest
import zipfile

from cli_fixtures import CliTestCase, LoopbackIndex, ScriptedServer, read_text, write_project

LIB = "pkg:bundra/acme/lib"
FORGED = "x.sysml\n/etc/passwd"
INFO = {"name": "lib", "publisher": "acme", "version": "1.0.0", "usage": []}
META = {"index": {}, "created": "2025-01-01T00:00:00.000000Z"}


def escape_free(text):
    return "\x1b" not in text and "\x07" not in text and "\x00" not in text


class IndexedLibTest(CliTestCase):
    """A library without sources in an index built by `bundra index add`, served on loopback."""

    def setUp(self):
        super().setUp()
        lib = self.path("lib")
        os.makedirs(lib)
        with open(os.path.join(lib, ".project.json"), "w", encoding="utf-8") as f:
            json.dump(INFO, f)
        with open(os.path.join(lib, ".meta.json"), "w", encoding="utf-8") as f:
            json.dump(META, f)
        self.assert_ok(self.bundra("build", cwd=lib))
        os.makedirs(self.path("index"))
        self.assert_ok(self.bundra("index", "init", "--index-root", self.path("index")))
        self.assert_ok(self.bundra("index", "add", "--kpar-path", self.path("lib", "output", "lib-1.0.0.kpar"),
                                   cwd=self.path("index")))
        self.kpar = self.path("index", "acme", "lib", "1.0.0", "project.kpar")
        self.app = write_project(self.path("app"), "app")
        self.assert_ok(self.bundra("env", cwd=self.app))

    def serve(self):
        os.makedirs(self.path("server"), exist_ok=True)
        index = LoopbackIndex(self.path("index"), self.path("server"))
        self.addCleanup(index.close)
        return index

    def install(self, index):
        return self.bundra("env", "install", LIB, "--no-deps", "--default-index", index.url, cwd=self.app)

    def assert_nothing_installed(self):
        self.assertNotIn("lib", read_text(os.path.join(self.app, ".bundra", "env.toml")))
        self.assertFalse(os.path.exists(os.path.join(self.app, ".bundra", "lib")))

    def publish_archive(self, members):
        """Replaces the served archive and makes `versions.json` vouch for it."""
        with zipfile.ZipFile(self.kpar, "w") as archive:
            for name, text in members:
                archive.writestr(name, text)
        data = open(self.kpar, "rb").read()
        versions_path = self.path("index", "acme", "lib", "versions.json")
        versions = json.loads(read_text(versions_path))
        versions["versions"][0].update(kpar_size=len(data), kpar_digest="sha256:" + hashlib.sha256(data).hexdigest())
        with open(versions_path, "w", encoding="utf-8") as f:
            json.dump(versions, f)

    def test_an_archive_failing_its_digest_installs_nothing(self):
        data = bytearray(open(self.kpar, "rb").read())
        data[-1] ^= 1
        with open(self.kpar, "wb") as f:
            f.write(data)
        index = self.serve()
        failed = self.install(index)
        self.assertEqual(failed.returncode, 1)
        self.assertIn(f"error: project installation error: project read error: kpar at "
                      f"`{index.url}acme/lib/1.0.0/project.kpar` has sha256 `{hashlib.sha256(data).hexdigest()}` "
                      f"but the expected digest was `", failed.stderr)
        self.assert_nothing_installed()

    def test_an_archive_with_a_member_name_holding_a_line_break_is_refused(self):
        self.publish_archive([(".project.json", json.dumps(INFO)), (".meta.json", json.dumps(META)),
                              (FORGED, "package X;")])
        failed = self.install(self.serve())
        self.assertEqual(failed.returncode, 1)
        self.assertIn("invalid Zip archive: Entry name with a control character: x.sysml\\n/etc/passwd",
                      failed.stderr)
        self.assertNotIn("/etc/passwd", failed.stdout.splitlines() + failed.stderr.splitlines())
        self.assert_nothing_installed()


    def test_an_error_quoting_a_servers_text_shows_it_escaped(self):
        versions_path = self.path("index", "acme", "lib", "versions.json")
        versions = json.loads(read_text(versions_path))
        versions["versions"][0]["version"] = "1.0.0\x1b]0;owned\x07\nerror: forged"
        with open(versions_path, "w", encoding="utf-8") as f:
            json.dump(versions, f)
        failed = self.install(self.serve())
        self.assertEqual(failed.returncode, 1)
        self.assertIn("non-semver version `1.0.0\\u{1b}]0;owned\\u{7}\\nerror: forged`", failed.stderr)
        self.assertNotIn("error: forged`", failed.stderr.splitlines())
        self.assertTrue(escape_free(failed.stderr))


class ControlCharactersTest(CliTestCase):
    def test_a_meta_json_path_with_a_line_break_is_refused_and_shown_escaped(self):
        app = write_project(self.path("app"), "app")
        meta_path = os.path.join(app, ".meta.json")
        meta = json.loads(read_text(meta_path))
        meta["checksum"][FORGED] = {"value": "", "algorithm": "NONE"}
        with open(meta_path, "w", encoding="utf-8") as f:
            json.dump(meta, f)
        listed = self.bundra("sources", cwd=app)
        self.assertEqual(listed.returncode, 1)
        self.assertIn('invalid value: string "x.sysml\\n/etc/passwd", expected a path without control characters',
                      listed.stderr)
        self.assertNotIn("/etc/passwd", listed.stdout.splitlines() + listed.stderr.splitlines())

    def test_info_shows_a_projects_texts_escaped(self):
        app = write_project(self.path("app"), "app")
        info_path = os.path.join(app, ".project.json")
        info = json.loads(read_text(info_path))
        info["description"] = "fine\n\x1b]0;owned\x07forged line"
        with open(info_path, "w", encoding="utf-8") as f:
            json.dump(info, f)
        shown = self.assert_ok(self.bundra("info", "description", cwd=app))
        self.assertEqual(shown.stdout, "fine\\n\\u{1b}]0;owned\\u{7}forged line\n")

    def test_whoami_shows_the_servers_texts_escaped(self):
        token = "s3cret-token"
        whoami = {"subject": {"type": "user", "name": "ann\x1b]0;owned\x07\n     Subject admin"},
                  "token": {"name": "laptop\r", "prefix": "s3c"}}
        server = ScriptedServer([
            {"path": "/idx/bundra-index-config.json", "body": '{"api_root": "http://127.0.0.1:{port}/api/"}'},
            {"path": "/api/v1/whoami", "body": json.dumps(whoami), "authorization": "Bearer " + token},
        ], self.root)
        self.addCleanup(server.close)
        self.env.update({"BUNDRA_CRED_IDX": server.url + "**", "BUNDRA_CRED_IDX_BEARER_TOKEN": token,
                         "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + self.path("no-bus")})
        del self.env["BUNDRA_TEST_CREDENTIAL_STORE"]
        shown = self.assert_ok(self.bundra("auth", "whoami", server.url + "idx/"))
        self.assertIn("     Subject user ann\\u{1b}]0;owned\\u{7}\\n     Subject admin\n  Token name laptop\\r\n",
                      shown.stdout)
        self.assertTrue(escape_free(shown.stdout + shown.stderr))


if __name__ == "__main__":
    unittest.main()
