"""Values from Python never make a project file larger than its readers accept: the functions that
write `.project.json` or `.meta.json` refuse such a value with ValueError and write nothing."""

import json
import logging
import os
import tempfile
import unittest

import _bundra_core as bundra_core
import bundra  # noqa: F401 (registers the exception classes, as a user's program has them)

from bundra_fixtures import make_project

LIMIT = 16 * 1024 * 1024  # the read bound of a project file (build setting)
BIG = "a" * (17 * 1000 * 1000)


def too_large(file_name):
    return f"`{file_name}` would be larger than the limit of {LIMIT} bytes, so it could not be read back"


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class WrittenSizeTestCase(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.root = os.path.realpath(self._tmp.name)
        # The edits log the values they add; megabytes of them need not reach the test output.
        logging.disable(logging.CRITICAL)
        self.addCleanup(logging.disable, logging.NOTSET)

    def tearDown(self):
        self._tmp.cleanup()

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def assert_refused(self, call, file_name):
        with self.assertRaises(ValueError) as caught:
            call()
        self.assertIs(type(caught.exception), ValueError)
        self.assertEqual(str(caught.exception), too_large(file_name))


class OneLongValue(WrittenSizeTestCase):
    def test_every_writer_refuses_and_leaves_the_files_as_they_were(self):
        add, add_usage = bundra_core.do_add_py, bundra_core.do_add_usage_py
        set_constraint = bundra_core.do_set_usage_constraint_py
        cases = [
            ("resource usage", None, lambda p: add_usage(p, {"resource": "urn:kpar:" + BIG, "version_constraint": None})),
            ("directory usage", None, lambda p: add_usage(p, {"dir": BIG, "publisher": "a", "name": "b"})),
            ("identifier", None, lambda p: add(p, "urn:kpar:" + BIG, None)),
            ("constraint on add", None, lambda p: add(p, "urn:kpar:x", "=1.0.0-" + BIG)),
            ("constraint set", lambda p: add(p, "urn:kpar:x", None),
             lambda p: set_constraint(p, "urn:kpar:x", "=1.0.0-" + BIG)),
            ("constraint merged", lambda p: add(p, "urn:kpar:x", "^1"), lambda p: add(p, "urn:kpar:x", "<9.0.0-" + BIG)),
        ]
        for label, prepare, call in cases:
            with self.subTest(label):
                project = make_project(self.path(label), "p", "1.0.0")
                if prepare:
                    prepare(project)
                before = {name: file_bytes(self.path(label, name)) for name in (".project.json", ".meta.json")}
                self.assert_refused(lambda: call(project), ".project.json")
                self.assertEqual({name: file_bytes(self.path(label, name)) for name in before}, before)
                self.assertEqual(sorted(os.listdir(self.path(label))), [".meta.json", ".project.json", "p.sysml"])
                bundra_core.do_info_py_path(project)  # still readable

    def test_init_writes_neither_file(self):
        fields = {"name": "p", "publisher": "acme", "version": "1.0.0", "license": None}
        for field, value in [("name", BIG), ("version", "1.0.0-" + BIG), ("license", "LicenseRef-" + BIG)]:
            with self.subTest(field):
                directory = self.path(field)
                os.makedirs(directory)
                arguments = dict(fields, path=directory, **{field: value})
                self.assert_refused(lambda: bundra_core.do_init_py_local_file(**arguments), ".project.json")
                self.assertEqual(os.listdir(directory), [])


class WholeFileBound(WrittenSizeTestCase):
    """The bound is on the whole written file, final line feed included, whatever makes it grow."""

    def test_a_file_of_exactly_the_bound_is_written_and_read_back(self):
        def by_add(directory, length):
            project = make_project(directory, "p", "1.0.0")
            return lambda: bundra_core.do_add_py(project, "urn:kpar:" + "a" * length, None)

        def by_init(directory, length):
            os.makedirs(directory)
            return lambda: bundra_core.do_init_py_local_file("n" * length, "acme", "1.0.0", directory)

        for label, writer in [("add", by_add), ("init", by_init)]:
            with self.subTest(label):
                # The size for a short value tells the length that fills the file to the bound.
                writer(self.path(label, "probe"), 1)()
                length = 1 + LIMIT - os.path.getsize(self.path(label, "probe", ".project.json"))
                writer(self.path(label, "fits"), length)()
                self.assertEqual(os.path.getsize(self.path(label, "fits", ".project.json")), LIMIT)
                bundra_core.do_info_py_path(self.path(label, "fits"))  # read back
                self.assert_refused(writer(self.path(label, "over"), length + 1), ".project.json")

    def test_include_refuses_metadata_past_the_bound(self):
        project = make_project(self.path("p"), "p", "1.0.0")
        meta_path = self.path("p", ".meta.json")
        meta = json.loads(file_bytes(meta_path))
        meta["metamodel"] = ""
        padding = LIMIT - 100 - len(json.dumps(meta, indent=2))
        meta["metamodel"] = "https://example.com/" + "m" * padding
        with open(meta_path, "w", encoding="utf-8") as f:
            json.dump(meta, f, indent=2)
        with open(self.path("p", "extra.sysml"), "w", encoding="utf-8") as f:
            f.write("package Extra;\n")
        before = file_bytes(meta_path)
        self.assertLessEqual(len(before), LIMIT)
        self.assert_refused(lambda: bundra_core.do_include_py(project, "extra.sysml", True, True, None), ".meta.json")
        self.assertEqual(file_bytes(meta_path), before)
        bundra_core.do_info_py_path(project)


if __name__ == "__main__":
    unittest.main()
