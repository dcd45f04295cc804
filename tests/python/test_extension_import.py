"""The one shared library imports as both extension modules under the stable ABI."""

import importlib
import os
import sys
import unittest

import _bundra_core
import quarve._quarve_ext as quarve_ext


class ExtensionImportTest(unittest.TestCase):
    def test_bundra_core_module(self):
        self.assertEqual(_bundra_core.DEFAULT_ENV_NAME, ".bundra")
        self.assertEqual(_bundra_core.__doc__, "")
        self.assertEqual(_bundra_core.__all__[-1], "DEFAULT_ENV_NAME")

    def test_quarve_ext_has_project_submodule(self):
        project = quarve_ext.project
        self.assertEqual(project.__name__, "quarve._quarve_ext.project")
        self.assertEqual(project.DEFAULT_ENV_NAME, ".bundra")
        self.assertEqual(project.__all__, _bundra_core.__all__)
        self.assertEqual(quarve_ext.__doc__, "")

    def test_both_names_are_one_file(self):
        self.assertEqual(os.path.realpath(_bundra_core.__file__), os.path.realpath(quarve_ext.__file__))
        self.assertTrue(_bundra_core.__file__.endswith(".abi3.so"))

    def test_reimport_runs_the_execution_step_again(self):
        del sys.modules["_bundra_core"]
        again = importlib.import_module("_bundra_core")
        self.assertIsNot(again, _bundra_core)
        self.assertEqual(again.__all__.count("DEFAULT_ENV_NAME"), 1)
        self.assertEqual(again.DEFAULT_ENV_NAME, ".bundra")


if __name__ == "__main__":
    unittest.main()
