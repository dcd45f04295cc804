"""Usages of git repositories through `_run_cli`: a repository of this machine, and one served by
`git http-backend` on loopback behind Basic authentication, locked and synced."""

import base64
import os
import shutil
import subprocess
import tomllib

from cli_fixtures import CliTestCase, ScriptedServer, read_text, write_project

USER, TOKEN = "alice", "s3cret-token"


def bare_repository(tree, bare):
    """Commits everything in `tree` and clones it into the bare repository `bare`."""
    env = dict(os.environ, GIT_CONFIG_GLOBAL="/dev/null", GIT_CONFIG_NOSYSTEM="1")
    for args in (["init", "-q", tree], ["-C", tree, "add", "-A"],
                 ["-C", tree, "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "-m", "init"],
                 ["clone", "-q", "--bare", tree, bare]):
        subprocess.run(["git", *args], check=True, env=env, capture_output=True)
    return bare


class GitUsageTest(CliTestCase):
    def setUp(self):
        super().setUp()
        write_project(self.path("lib-tree"), "lib")
        self.repos = self.path("repos")
        bare_repository(self.path("lib-tree"), os.path.join(self.repos, "lib.git"))
        self.app = write_project(self.path("app"), "app", version="0.1.0")
        self.lockfile = os.path.join(self.app, "bundra-lock.toml")

    def serve_with_credentials(self):
        basic = "Basic " + base64.b64encode(f"{USER}:{TOKEN}".encode()).decode()
        os.makedirs(self.path("server"))
        server = ScriptedServer([{"path": "/git/", "git_root": self.repos, "authorization": basic}],
                                self.path("server"))
        self.addCleanup(server.close)
        return server

    def assert_lib_installed(self):
        env_toml = tomllib.loads(read_text(os.path.join(self.app, ".bundra", "env.toml")))
        lib = next(p for p in env_toml["project"] if p["name"] == "lib")
        self.assertTrue(os.path.isfile(os.path.join(self.app, ".bundra", lib["path"], "lib.sysml")))

    def test_a_repository_of_this_machine_locks_and_syncs(self):
        iri = "git+file://" + os.path.join(self.repos, "lib.git")
        self.assert_ok(self.bundra("add", iri, "--no-sync", cwd=self.app))
        self.assertIn(f'{{ remote_git = "file://{self.repos}/lib.git" }}', read_text(self.lockfile))
        synced = self.assert_ok(self.bundra("sync", "--no-index", cwd=self.app))
        self.assertIn("Installing", synced.stderr)
        self.assert_lib_installed()

    def test_a_url_with_user_information_is_locked_as_written_and_syncs(self):
        server = self.serve_with_credentials()
        url = server.url.replace("http://", f"http://{USER}:{TOKEN}@") + "git/lib.git"
        self.assert_ok(self.bundra("add", "git+" + url, "--no-sync", cwd=self.app))
        self.assertIn(f'{{ remote_git = "{url}" }}', read_text(self.lockfile))
        self.assert_ok(self.bundra("sync", "--no-index", cwd=self.app))
        self.assert_lib_installed()

    def test_a_failed_sync_takes_back_the_usage_and_leaves_a_lockfile_that_reads_back(self):
        server = self.serve_with_credentials()
        url = server.url.replace("http://", f"http://{USER}:{TOKEN}@") + "git/lib.git"
        project_json = read_text(os.path.join(self.app, ".project.json"))
        environment = os.path.join(self.app, ".bundra")
        for previous in (None, "# the previous lockfile\n"):
            with self.subTest(previous=previous):
                # The lock succeeds; the install then fails, as `lib` under the environment is a file.
                shutil.rmtree(environment, ignore_errors=True)
                os.makedirs(environment)
                with open(os.path.join(environment, "env.toml"), "w", encoding="utf-8") as f:
                    f.write('version = "0.1"\n')
                with open(os.path.join(environment, "lib"), "w", encoding="utf-8") as f:
                    f.write("in the way")
                if previous is not None:
                    with open(self.lockfile, "w", encoding="utf-8") as f:
                        f.write(previous)
                failed = self.bundra("add", "git+" + url, cwd=self.app)
                self.assertEqual(failed.returncode, 1, failed.stderr)
                self.assertEqual(read_text(os.path.join(self.app, ".project.json")), project_json)
                # Only the usage is taken back: the new lock stays, with the URL as written.
                self.assertIn(f'{{ remote_git = "{url}" }}', read_text(self.lockfile))
                os.remove(os.path.join(environment, "lib"))
                self.assert_ok(self.bundra("sync", "--no-index", cwd=self.app))
                self.assert_lib_installed()
                os.remove(self.lockfile)
