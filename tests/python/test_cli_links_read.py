"""Reads of the files the command line finds by itself in a project (the lockfile, `bundra.toml`,
`.project.json`, `.meta.json`, `.workspace.json`) through symbolic links: a link is followed only
where a write of the file would go, inside the project and the workspace that lists it, and only to
a regular file. A link a cloned repository plants towards a secret, a directory, a device or a loop
is refused with the write's text, and no line of what it leads to reaches the output. A marker that
discovery tests (`.workspace.json` here) leading to a directory or a device is no marker at all,
and a loop there fails discovery's own test of it."""

import os
import shutil
import unittest

from cli_fixtures import CliTestCase, write_project

SECRET = "export GITHUB_TOKEN=ghp_0123456789abcdefSECRET"


class ProjectFilesThroughLinks(CliTestCase):
    def setUp(self):
        super().setUp()
        self.outside = self.path("outside")
        os.makedirs(os.path.join(self.outside, "dir"))
        self.secret = os.path.join(self.outside, "secret")
        with open(self.secret, "w", encoding="utf-8") as f:
            f.write(SECRET + "\n")

    def workspace_with_app(self):
        """`ws` listing its member `ws/app`, locked, with a `bundra.toml` of its own."""
        ws = self.path("ws")
        shutil.rmtree(ws, ignore_errors=True)  # a failed case before may have left it
        app = write_project(os.path.join(ws, "app"), "app")
        with open(os.path.join(ws, ".workspace.json"), "w", encoding="utf-8") as f:
            f.write('{"projects": [{"path": "app", "iris": ["urn:kpar:app"]}]}')
        with open(os.path.join(app, "bundra.toml"), "w", encoding="utf-8") as f:
            f.write("# the project's own settings\n")
        os.makedirs(os.path.join(app, "sub"))
        os.makedirs(os.path.join(ws, "sub"))
        self.assert_ok(self.bundra("lock", "--no-index", cwd=app))
        return ws, app

    def plant(self, directory, name, kind):
        """`directory/name` replaced by a link of `kind`; answers what the refusal says it leads to."""
        link = os.path.join(directory, name)
        if kind in ("inside", "workspace"):
            # Moved below the project, or beside it in the workspace that lists it.
            kept = os.path.join(directory if kind == "inside" else self.path("ws", "shared"), "kept")
            os.makedirs(kept, exist_ok=True)
            os.rename(link, os.path.join(kept, name))
            os.symlink(os.path.relpath(os.path.join(kept, name), directory), link)
            return None
        os.remove(link)
        if kind == "loop":
            os.symlink(name + ".other", link)
            os.symlink(name, link + ".other")
            return None
        leads_to = {"secret": self.secret, "directory": os.path.join(directory, "sub"), "device": "/dev/zero"}[kind]
        os.symlink(os.path.relpath(leads_to, directory) if kind != "device" else leads_to, link)
        return leads_to

    def test_each_file_is_read_only_through_links_within_the_project(self):
        # The lockfile is read by a sync that has it; the project records by a lock, which reads
        # them to lock the project; `bundra.toml` and `.workspace.json` when any command starts.
        files = [
            ("bundra-lock.toml", "app", ("sync", "--no-index")),
            ("bundra.toml", "app", ("sync", "--no-index")),
            (".project.json", "app", ("lock", "--no-index")),
            (".meta.json", "app", ("lock", "--no-index")),
            (".workspace.json", "ws", ("sync", "--no-index")),
        ]
        refusals = {
            "secret": "` is a symbolic link to `{}`, outside the project",
            "device": "` is a symbolic link to `{}`, outside the project",
            "directory": "` is a symbolic link to the directory `{}`",
            "loop": "`:\n  Too many levels of symbolic links",
        }
        marker_loop = "` is a regular file:\n  Too many levels of symbolic links"
        # `.project.json` and `.meta.json` leave the other marker in place, so app stays a project
        # and its file is refused when read (`.meta.json` is not tested while `.project.json` is
        # a marker); the workspace's marker alone decides its search.
        passed_over = {(".workspace.json", "directory"), (".workspace.json", "device")}
        for name, holder, args in files:
            for kind in ("secret", "directory", "device", "loop", "inside", "workspace"):
                if kind == "workspace" and holder == "ws":
                    continue
                with self.subTest(file=name, link=kind):
                    ws, app = self.workspace_with_app()
                    directory = app if holder == "app" else ws
                    leads_to = self.plant(directory, name, kind)
                    result = self.bundra(*args, cwd=app)
                    shown = result.stdout + result.stderr
                    self.assertNotIn("GITHUB_TOKEN", shown)
                    if kind in ("inside", "workspace") or (name, kind) in passed_over:
                        self.assert_ok(result)
                    else:
                        self.assertEqual(result.returncode, 1, shown)
                        tested = name in (".project.json", ".workspace.json")  # by discovery, before any read
                        refusal = marker_loop if kind == "loop" and tested else refusals[kind]
                        expected = "`" + os.path.join(directory, name) + refusal.format(leads_to)
                        self.assertIn(expected, result.stderr)
                    with open(self.secret, encoding="utf-8") as f:
                        self.assertEqual(f.read(), SECRET + "\n")
                    shutil.rmtree(ws)

    def test_a_project_a_usage_names_by_its_path_keeps_its_files_to_itself(self):
        # The usage's path is followed wherever it leads (the project declared it); the files of
        # the project found there are that project's own, read through links within it alone.
        app = write_project(self.path("app"), "app")
        lib = write_project(self.path("vendor", "lib"), "lib")
        os.symlink(os.path.join("vendor", "lib"), self.path("lib"))
        os.makedirs(os.path.join(lib, "kept"))
        os.rename(os.path.join(lib, ".meta.json"), os.path.join(lib, "kept", ".meta.json"))
        os.symlink(os.path.join("kept", ".meta.json"), os.path.join(lib, ".meta.json"))
        self.assert_ok(self.bundra("add", "urn:kpar:lib", "--as-local-src", "../lib", "--no-index", cwd=app))
        info = os.path.join(lib, ".project.json")
        os.remove(info)
        os.symlink(os.path.relpath(self.secret, lib), info)
        result = self.bundra("lock", "--no-index", "-v", cwd=app)
        self.assertEqual(result.returncode, 1, result.stderr)
        # The resolver passes over a candidate it cannot read, saying why in its log.
        named = os.path.join(app, "..", "lib", ".project.json")
        self.assertIn(f"`{named}` is a symbolic link to `{self.secret}`, outside the project", result.stderr)
        self.assertNotIn("GITHUB_TOKEN", result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
