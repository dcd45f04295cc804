"""`bundra build` through `_run_cli`: archives of a project and of a workspace, the path-usage
refusal, and an earlier archive left as it was by a failed build."""

import json
import os
import subprocess
import unittest
import zipfile

from cli_fixtures import CliTestCase, read_bytes, write_project

HINT = "\nto build anyway, pass `--allow-path-usage`\n"


class BuildCommandTest(CliTestCase):
    def test_a_project_builds_to_its_default_archive(self):
        project = write_project(self.path("my lib"), "my lib", version="1.2.0", package="MyLib")
        self.assert_ok(self.bundra("build", cwd=project))
        archive = os.path.join(project, "output", "my_lib-1.2.0.kpar")
        checked = subprocess.run(["unzip", "-t", archive], capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        with zipfile.ZipFile(archive) as kpar:
            self.assertEqual(sorted(kpar.namelist()), [".meta.json", ".project.json", "my lib.sysml"])

    def test_a_path_usage_is_refused_and_an_earlier_archive_stays(self):
        write_project(self.path("lib"), "lib")
        file_iri = "file://" + self.path("lib")
        project = write_project(self.path("app"), "app", usages=[{"resource": file_iri}])
        archive = os.path.join(project, "output", "app-1.0.0.kpar")
        os.makedirs(os.path.dirname(archive))
        with open(archive, "wb") as f:
            f.write(b"an archive of an earlier build")

        refused = self.bundra("build", cwd=project)
        self.assertEqual(refused.returncode, 1)
        self.assertIn(f"error: project includes a path usage `{file_iri}`,\nwhich is unlikely to be available on "
                      "other computers at the same path" + HINT, refused.stderr)
        self.assertEqual(read_bytes(archive), b"an archive of an earlier build")
        self.assertEqual(os.listdir(os.path.dirname(archive)), ["app-1.0.0.kpar"])

        self.assert_ok(self.bundra("build", "--allow-path-usage", cwd=project))
        self.assertEqual(subprocess.run(["unzip", "-tq", archive], capture_output=True).returncode, 0)

    def test_an_explicit_path_is_written_as_given(self):
        project = write_project(self.path("lib"), "lib")
        self.assert_ok(self.bundra("build", self.path("lib.kpar"), cwd=project))
        self.assertTrue(zipfile.is_zipfile(self.path("lib.kpar")))
        self.assertFalse(os.path.exists(os.path.join(project, "output")))

    def test_a_version_that_is_not_semver_only_warns_and_names_the_archive_as_written(self):
        cases = [("1..2", "lib-1..2.kpar"), (".5", "lib-.5.kpar"), ("..", "lib-...kpar"), ("1\\2", "lib-1\\2.kpar")]
        for number, (version, file_name) in enumerate(cases):
            with self.subTest(version=version):
                project = write_project(self.path(f"case{number}"), "lib", version=version)
                result = self.assert_ok(self.bundra("build", cwd=project))
                self.assertIn(f"project's version `{version}` is not a valid SemVer version", result.stderr)
                self.assertEqual(os.listdir(os.path.join(project, "output")), [file_name])
        # A separator would put the archive in another directory: refused before anything is written.
        project = write_project(self.path("slash"), "lib", version="../1")
        refused = self.bundra("build", cwd=project)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("error: version `../1` cannot be part of an archive file name: it must hold no `/` or NUL\n",
                      refused.stderr)
        self.assertFalse(os.path.exists(os.path.join(project, "output")))

    def test_a_workspace_builds_every_project_into_its_output_directory(self):
        write_project(self.path("ws", "a"), "a")
        write_project(self.path("ws", "b"), "b", version="2.0.0")
        with open(self.path("ws", ".workspace.json"), "w", encoding="utf-8") as f:
            json.dump({"projects": [{"path": "a", "iris": ["urn:kpar:a"]}, {"path": "b", "iris": ["urn:kpar:b"]}]}, f)
        result = self.assert_ok(self.bundra("build", cwd=self.path("ws")))
        self.assertIn("Workspaces are an experimental feature", result.stderr)
        self.assertEqual(sorted(os.listdir(self.path("ws", "output"))), ["a-1.0.0.kpar", "b-2.0.0.kpar"])

        inside = self.assert_ok(self.bundra("build", cwd=self.path("ws", "a")))
        self.assertNotIn("experimental", inside.stderr)


if __name__ == "__main__":
    unittest.main()
