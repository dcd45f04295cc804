"""What the command line and the Python functions show: a URL's user information never reaches
the terminal, a log record or an exception, and a refused usage keeps its cause in the error."""

import json
import os
import shutil
import subprocess
import unittest

from cli_fixtures import CliTestCase, ScriptedServer, read_text, write_project

SECRET = "SECRET"


def bare_repository_of(tree, bare):
    """A bare repository whose one commit holds the files of `tree`."""
    work = bare + ".work"
    shutil.copytree(tree, work)
    git = ["git", "-c", "user.name=t", "-c", "user.email=t@example.org", "-C", work]
    for args in (["init", "-q", "-b", "main"], ["add", "-A"], ["commit", "-q", "-m", "tree"]):
        subprocess.run([*git, *args], check=True, capture_output=True)
    subprocess.run(["git", "clone", "-q", "--bare", work, bare], check=True, capture_output=True)
    shutil.rmtree(work)


def set_usages(project_dir, usages):
    path = os.path.join(project_dir, ".project.json")
    info = json.loads(read_text(path))
    info["usage"] = usages
    with open(path, "w", encoding="utf-8") as f:
        json.dump(info, f)


PYTHON_LOCK = """
import logging, sys
import bundra, _bundra_core
logging.basicConfig(level=logging.DEBUG, stream=sys.stderr, format="%(levelname)s %(name)s %(message)s")
try:
    _bundra_core.do_lock_py(sys.argv[1], {"use_config": False, "no_index": True}, None, [], False)
except Exception as error:
    print(type(error).__name__, error, getattr(error, "report", ""))
"""


class SecretUrlsStayHiddenTest(CliTestCase):
    """An archive and a git repository on loopback, named by URLs with `user:SECRET@`, and a
    `BUNDRA_CRED_*` credential whose pattern carries the same user information."""

    def setUp(self):
        super().setUp()
        served = self.path("served")
        os.makedirs(served)
        write_project(self.path("lib"), "lib")
        self.assert_ok(self.bundra("build", os.path.join(served, "lib.kpar"), cwd=self.path("lib")))
        os.makedirs(self.path("repos"))
        bare_repository_of(write_project(self.path("tool"), "tool"), self.path("repos", "tool.git"))
        server = ScriptedServer([{"path": "/files/", "directory": served},
                                 {"path": "/git/", "git_root": self.path("repos")}], self.root)
        self.addCleanup(server.close)
        self.origin = server.url.replace("http://", f"http://user:{SECRET}@")
        self.kpar = self.origin + "files/lib.kpar"
        self.missing = self.origin + "files/missing.kpar"
        self.git = "git+" + self.origin + "git/tool.git"
        self.env.update({
            "BUNDRA_LOG": "trace",
            "BUNDRA_CRED_IDX": self.origin + "*",
            "BUNDRA_CRED_IDX_BASIC_USER": "user",
            "BUNDRA_CRED_IDX_BASIC_PASS": SECRET,
        })

    def make_app(self):
        app = self.path("app")
        self.assert_ok(self.bundra("init", "--publisher", "acme", app))
        with open(os.path.join(app, "app.sysml"), "w", encoding="utf-8") as f:
            f.write("package App;\n")
        with open(os.path.join(app, "bundra.toml"), "w", encoding="utf-8") as f:
            f.write(f'[[project]]\nidentifiers = ["urn:kpar:over"]\nsources = [{{ remote_kpar = "{self.kpar}" }}]\n')
        write_project(self.path("user"), "user", usages=[{"resource": self.kpar}])
        self.assert_ok(self.bundra("build", self.path("user.kpar"), cwd=self.path("user")))
        return app

    def test_no_command_shows_the_password(self):
        app = self.make_app()
        # Each command with the exit code that shows it did its work (or met the failure meant).
        steps = [
            (("add", self.kpar), 0),
            (("add", self.missing), 1),
            (("lock",), 0),
            (("sync",), 0),
            (("info",), 0),
            (("info", "usage"), 0),
            (("info", "--iri", self.kpar), 0),
            (("info", "--iri", self.missing), 1),
            (("env", "install", "--allow-overwrite", self.kpar), 0),
            (("env", "install", "--allow-overwrite", self.git), 0),
            (("clone", "--iri", self.kpar, "--target", self.path("cloned")), 0),
            (("include", "app.sysml"), 0),
            (("build",), 0),
            (("publish", "--index", self.origin), 2),
            (("auth", "status"), 0),
            (("sources",), 0),
            (("index", "init", "--index-root", self.path("index")), 0),
            (("index", "add", "--index-root", self.path("index"), "--kpar-path", self.path("user.kpar")), 0),
            (("remove", self.kpar), 0),
            (("add", self.git), 0),
        ]
        shown = ""
        for args, code in steps:
            result = self.bundra("-v", *args, cwd=app)
            with self.subTest(args=args):
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertNotIn(SECRET, result.stdout)
                self.assertNotIn(SECRET, result.stderr)
            shown += result.stdout + result.stderr
        for text in ["Cloning project with IRI `http://<redacted>@127.0.0.1:",
                     "Adding usage: IRI `git+http://<redacted>@127.0.0.1:",
                     "Env BUNDRA_CRED_IDX  http://<redacted>@127.0.0.1:",
                     "error: invalid value 'http://<redacted>@127.0.0.1:"]:
            self.assertIn(text, shown)
        # Only what is shown changes: the project names the usage as the user wrote it.
        self.assertIn(self.git, read_text(os.path.join(app, ".project.json")))

    def test_python_log_records_and_exceptions_show_no_password(self):
        app = self.make_app()
        set_usages(app, [{"resource": self.missing}])
        result = self.run_script(PYTHON_LOCK, app)
        self.assertIn("http://<redacted>@127.0.0.1:", result.stdout)
        self.assertIn("DEBUG ", result.stderr)
        self.assertNotIn(SECRET, result.stdout)
        self.assertNotIn(SECRET, result.stderr)


class RefusedUsageCauseTest(CliTestCase):
    """A downloaded archive whose project uses a local `file:` resource."""

    def test_the_refusal_prints_its_cause(self):
        served = self.path("served")
        os.makedirs(served)
        lib = write_project(self.path("lib"), "lib", usages=[{"resource": "file:///etc/private-project"}])
        self.assert_ok(self.bundra("build", "--allow-path-usage", os.path.join(served, "lib.kpar"), cwd=lib))
        server = ScriptedServer([{"path": "/files/", "directory": served}], self.root)
        self.addCleanup(server.close)
        app = write_project(self.path("app"), "app", usages=[{"resource": server.url + "files/lib.kpar"}])
        cause = "  caused by: a downloaded project may not use the local resource `file:///etc/private-project`\n"
        for args in (("lock", "--no-index"), ("env", "install", "--no-index", server.url + "files/lib.kpar")):
            with self.subTest(args=args):
                result = self.bundra(*args, cwd=app)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(f"usage IRI `{server.url}files/lib.kpar` resolved to an error\n{cause}", result.stderr)


if __name__ == "__main__":
    unittest.main()
