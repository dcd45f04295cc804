"""The module frame of the package-manager functions: the function table, its names and
signatures, the argument binding texts and the argument records' conversion failures."""

import inspect
import subprocess
import sys
import unittest

import _bundra_core
from quarve import _quarve_ext

from bundra_fixtures import project_info, project_meta

NAMES = ["_register_errors", "_run_cli", "_render_long_help", "do_init_py_local_file", "do_env_py_local_dir",
         "do_info_py_path", "_do_model_roundtrip_py", "do_info_py", "do_versions_py", "do_lock_py", "do_sync_py",
         "do_root_py", "do_build_py", "do_sources_env_py", "do_sources_project_py", "do_add_py", "do_add_usage_py",
         "do_set_usage_constraint_py", "do_remove_py", "do_include_py", "do_exclude_py", "do_env_install_path_py",
         "do_env_projects_py", "do_discover_py", "DEFAULT_ENV_NAME"]

RESOLUTION = {"use_config": False, "no_index": True}


def raised(call):
    try:
        call()
    except BaseException as e:  # the binding layer's texts are the point here
        return e
    raise AssertionError("no exception")


class FunctionTable(unittest.TestCase):
    def test_both_modules_list_the_names_in_table_order(self):
        for module in (_bundra_core, _quarve_ext.project):
            with self.subTest(module=module.__name__):
                self.assertEqual(module.__all__, NAMES)
                self.assertEqual(module.DEFAULT_ENV_NAME, ".bundra")
                for name in NAMES[:-1]:
                    self.assertEqual(getattr(module, name).__module__, module.__name__)
        self.assertEqual(_bundra_core.__doc__, "")
        self.assertIsNot(_bundra_core.do_root_py, _quarve_ext.project.do_root_py)
        self.assertEqual(_quarve_ext.project.do_root_py("/"), None)

    def test_signatures_and_documentation(self):
        init = inspect.signature(_bundra_core.do_init_py_local_file)
        self.assertEqual(list(init.parameters), ["name", "publisher", "version", "path", "license"])
        self.assertIsNone(init.parameters["license"].default)
        register = inspect.signature(_bundra_core._register_errors)
        self.assertEqual([p.kind for p in register.parameters.values()], [inspect.Parameter.KEYWORD_ONLY] * 8)
        self.assertEqual(str(inspect.signature(_bundra_core.do_lock_py)), "(path, resolution, auth, provided, write)")
        self.assertEqual(_bundra_core.do_lock_py.__doc__, "Returns `(canonical lockfile text, projects)`")
        self.assertEqual(_bundra_core.do_versions_py.__doc__,
                         "`(iri, versions highest first, ignored non-semver strings)`.")
        self.assertFalse(_bundra_core.do_root_py.__doc__)

    def test_text_signatures_name_only_the_parameters(self):
        self.assertEqual(_bundra_core.do_lock_py.__text_signature__, "(path, resolution, auth, provided, write)")
        self.assertEqual(_bundra_core.do_env_install_path_py.__text_signature__, "(env_path, iri, location)")
        for module in (_bundra_core, _quarve_ext.project):
            for name in NAMES[:-1]:
                with self.subTest(module=module.__name__, name=name):
                    self.assertNotIn("$", getattr(module, name).__text_signature__)


class ArgumentBinding(unittest.TestCase):
    def test_binding_texts(self):
        f = _bundra_core
        cases = [
            (lambda: f.do_root_py(), "do_root_py() missing 1 required positional argument: 'path'"),
            (lambda: f.do_root_py(".", "."), "do_root_py() takes 1 positional arguments but 2 were given"),
            (lambda: f.do_exclude_py(), "do_exclude_py() missing 2 required positional arguments: 'path' and 'src_path'"),
            (lambda: f.do_add_py(), "do_add_py() missing 3 required positional arguments: 'path', 'iri', and "
                                    "'version_constraint'"),
            (lambda: f.do_add_py(".", version_constraint=None), "do_add_py() missing 1 required positional "
                                                                "argument: 'iri'"),
            (lambda: f.do_root_py(".", where="."), "do_root_py() got an unexpected keyword argument 'where'"),
            (lambda: f.do_root_py(".", path="."), "do_root_py() got multiple values for argument 'path'"),
            (lambda: f.do_init_py_local_file(*"abcdef"), "do_init_py_local_file() takes from 4 to 5 positional "
                                                         "arguments but 6 were given"),
            (lambda: f._register_errors(ValueError), "_register_errors() takes 0 positional arguments but 1 was "
                                                     "given"),
            (lambda: f._register_errors(), "_register_errors() missing 8 required keyword arguments: 'project', "
                                           "'env', 'resolution', 'not_found', 'auth', 'index_protocol', 'solve', "
                                           "and 'sync'"),
        ]
        for call, text in cases:
            with self.subTest(text=text):
                error = raised(call)
                self.assertIs(type(error), TypeError)
                self.assertEqual(str(error), text)

    def test_conversion_failures_name_the_argument(self):
        f = _bundra_core
        cases = [
            (lambda: f.do_root_py(path=1), TypeError, "'int' object is not an instance of 'str'", "path"),
            (lambda: f.do_add_py(".", None, None), TypeError, "'None' is not an instance of 'str'", "iri"),
            (lambda: f.do_include_py(".", "a.sysml", 1, True, None), TypeError,
             "'int' object is not an instance of 'bool'", "compute_checksum"),
            (lambda: f.do_sources_project_py(".", True, "NONE", 3), TypeError,
             "'int' object is not an instance of 'str'", "env_path"),
            (lambda: f._run_cli("bundra --help"), TypeError, "Can't extract `str` to `Vec`", "args"),
            (lambda: f.do_lock_py(".", {}, None, [], False), KeyError, "'use_config'", "resolution"),
            (lambda: f.do_lock_py(".", RESOLUTION, {}, [], False), KeyError, "'kind'", "auth"),
            (lambda: f.do_lock_py(".", RESOLUTION, None, "x", False), TypeError, "Can't extract `str` to `Vec`",
             "provided"),
            (lambda: f.do_lock_py(".", RESOLUTION, None, [{"info": {}, "meta": {}}], False), KeyError, "'iri'",
             "provided"),
            (lambda: f.do_sync_py(".", None, RESOLUTION, None, [], 0), TypeError,
             "'int' object is not an instance of 'bool'", "no_prune"),
        ]
        for call, kind, text, parameter in cases:
            with self.subTest(parameter=parameter, text=text):
                error = raised(call)
                self.assertIs(type(error), kind)
                self.assertEqual(str(error), text)
                self.assertEqual(error.__notes__, [f"while processing '{parameter}'"])

    def test_text_arguments_with_a_nul_are_refused_whole(self):
        f = _bundra_core
        cases = [
            (lambda: f.do_root_py("pro\0ject"), "path"),
            (lambda: f.do_env_py_local_dir("env\0/../x"), "path"),
            (lambda: f.do_env_install_path_py(".", "urn:kpar:a\0b", "."), "iri"),
            (lambda: f.do_init_py_local_file("p", "acme", "1.0.0", ".", "MIT\0"), "license"),
            (lambda: f.do_sync_py(".", "lock_version = 1\0", RESOLUTION, None, [], False), "lock_text"),
            (lambda: f._run_cli(["bundra", "print-root\0"]), "args"),
            (lambda: f._render_long_help("bun\0dra", []), "prog"),
        ]
        for call, parameter in cases:
            with self.subTest(parameter=parameter):
                error = raised(call)
                self.assertIs(type(error), ValueError)
                self.assertEqual(str(error), "embedded null byte")
                self.assertEqual(error.__notes__, [f"while processing '{parameter}'"])

    def test_record_fields_name_the_record_and_keep_the_cause(self):
        f = _bundra_core
        info = project_info("geo", "1.0.0")
        cases = [
            ("resolution", {"use_config": False, "index": "http://x/"}, "ResolutionSpec.index",
             "Can't extract `str` to `Vec`"),
            ("resolution", {"use_config": False, "no_index": 1}, "ResolutionSpec.no_index",
             "'int' object is not an instance of 'bool'"),
            ("auth", {"kind": "env", "keyring": None}, "AuthSpec.keyring", "'None' is not an instance of 'bool'"),
            # Texts that reach URLs and request headers are refused whole, never cut at a NUL.
            ("resolution", {"use_config": False, "index": ["http://x/\0y"]}, "ResolutionSpec.index",
             "embedded null byte"),
            ("auth", {"kind": "bearer", "url_glob": "https://x/**", "secret": "tok\0en"}, "AuthSpec.secret",
             "embedded null byte"),
            ("provided", [{"iri": "urn:x:y\0z", "info": info, "meta": project_meta()}], "ProvidedSpec.iri",
             "embedded null byte"),
            ("provided", [{"iri": "urn:x:y", "info": dict(info, maintainer="me"), "meta": project_meta()}],
             "ProvidedSpec.info", "failed to extract field InterchangeProjectInfoG.maintainer"),
        ]
        for argument, value, field, cause in cases:
            with self.subTest(field=field):
                arguments = {"path": ".", "resolution": RESOLUTION, "auth": None, "provided": [], "write": False}
                arguments[argument] = value
                error = raised(lambda: f.do_lock_py(**arguments))
                self.assertIs(type(error), TypeError)
                self.assertEqual(str(error), f"failed to extract field {field}")
                self.assertEqual(str(error.__cause__), cause)
                self.assertEqual(error.__notes__, [f"while processing '{argument}'"])

    def test_model_dicts_raise_their_own_conversion_errors(self):
        info = project_info("geo", "1.0.0")
        del info["publisher"]
        error = raised(lambda: _bundra_core._do_model_roundtrip_py(info, project_meta()))
        self.assertIs(type(error), KeyError)
        self.assertEqual(str(error), "'publisher'")
        self.assertFalse(hasattr(error, "__notes__"))
        meta = dict(project_meta(), includes_derived=1)
        error = raised(lambda: _bundra_core._do_model_roundtrip_py(project_info("geo", "1.0.0"), meta))
        self.assertEqual(str(error), "failed to extract field InterchangeProjectMetadataG.includes_derived")
        full = project_info("geo", "1.0.0", usage=[{"resource": "urn:x:y", "version_constraint": None}])
        self.assertEqual(_bundra_core._do_model_roundtrip_py(full, project_meta()), (full, project_meta()))

    def test_failures_before_registration_are_runtime_errors_with_the_note(self):
        # A fresh interpreter: registration lasts for the life of a process.
        script = ("import _bundra_core\n"
                  "try:\n    _bundra_core.do_discover_py(__import__('sys').executable)\n"
                  "except BaseException as e:\n    print(type(e).__name__); print(str(e), end='')\n")
        run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True)
        kind, text = run.stdout.split("\n", 1)
        self.assertEqual(kind, "RuntimeError")
        self.assertTrue(text.startswith("failed to get metadata to determine if"), text)
        self.assertTrue(text.endswith("Import the Python\npackage that owns it before calling into the bindings."))

    def test_command_line_functions_run_the_command_line(self):
        self.assertIn("Usage: bundra", _bundra_core._render_long_help("bundra", []))
        self.assertIs(type(raised(lambda: _bundra_core._run_cli("bundra --help"))), TypeError)

if __name__ == "__main__":
    unittest.main()
