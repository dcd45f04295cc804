"""The registered exception classes of the package-manager module and how failures raise them."""

import json
import subprocess
import sys
import textwrap
import unittest

import _bundra_core

KINDS = ["project", "env", "resolution", "not_found", "auth", "index_protocol", "solve", "sync"]

NOTE = ("\n\nnote: bundra's exception classes have not been\nregistered with this extension module. "
        "Import the Python\npackage that owns it before calling into the bindings.")

# Every scenario runs in a fresh interpreter: registration is once per process.
PRELUDE = textwrap.dedent("""
    import json
    import _bundra_probe as probe

    class BundraError(Exception):
        def __init__(self, message, **keywords):
            super().__init__(message)
            self.keywords = keywords

    CLASSES = {kind: type(kind.title().replace("_", "") + "Error", (BundraError,), {}) for kind in %r}

    def outcome(kind, message="boom", keywords=None):
        try:
            if keywords is None:
                probe.raise_error(kind, message)
            else:
                probe.raise_error(kind, message, keywords)
        except BaseException as e:
            return [type(e).__name__, str(e), getattr(e, "keywords", None)]
        return None
""" % KINDS)


def run_scenario(body):
    script = PRELUDE + textwrap.dedent(body)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        raise AssertionError(done.stderr)
    return json.loads(done.stdout)


class RegisterArgumentsTest(unittest.TestCase):
    def test_missing_and_unknown_arguments(self):
        cases = [
            ((), {}, "_register_errors() missing 8 required keyword arguments: 'project', 'env', 'resolution', "
                     "'not_found', 'auth', 'index_protocol', 'solve', and 'sync'"),
            ((), {k: ValueError for k in KINDS if k not in ("auth", "sync")},
             "_register_errors() missing 2 required keyword arguments: 'auth' and 'sync'"),
            ((), {k: ValueError for k in KINDS if k != "env"},
             "_register_errors() missing 1 required keyword argument: 'env'"),
            ((ValueError,), {k: ValueError for k in KINDS},
             "_register_errors() takes 0 positional arguments but 1 was given"),
            ((ValueError, ValueError), {}, "_register_errors() takes 0 positional arguments but 2 were given"),
            ((), {"colour": ValueError, **{k: ValueError for k in KINDS}},
             "_register_errors() got an unexpected keyword argument 'colour'"),
        ]
        for args, kwargs, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(TypeError) as caught:
                    _bundra_core._register_errors(*args, **kwargs)
                self.assertEqual(str(caught.exception), message)

    def test_value_that_is_not_a_type(self):
        for bad, text in [(1, "'int' object is not an instance of 'type'"), (None, "'None' is not an instance of 'type'")]:
            classes = {k: ValueError for k in KINDS}
            classes["solve"] = bad
            with self.subTest(bad=bad):
                with self.assertRaises(TypeError) as caught:
                    _bundra_core._register_errors(**classes)
                self.assertEqual(str(caught.exception), text)
                self.assertEqual(caught.exception.__notes__, ["while processing 'solve'"])

    def test_listed_with_its_signature(self):
        self.assertEqual(_bundra_core.__all__[0], "_register_errors")
        self.assertEqual(_bundra_core._register_errors.__module__, "_bundra_core")
        self.assertEqual(_bundra_core._register_errors.__text_signature__,
                         "(*, project, env, resolution, not_found, auth, index_protocol, solve, sync)")
        self.assertTrue(_bundra_core._register_errors.__doc__.startswith(
            "Hand this extension the exception classes it should raise."))

    def test_tables_submodule_has_its_own_function_object(self):
        from quarve import _quarve_ext

        mounted = _quarve_ext.project._register_errors
        self.assertIsNot(mounted, _bundra_core._register_errors)
        self.assertEqual(mounted.__module__, "quarve._quarve_ext.project")
        with self.assertRaises(TypeError) as caught:
            mounted(project=ValueError)
        self.assertTrue(str(caught.exception).startswith("_register_errors() missing 7 required keyword arguments"))


class RaisingTest(unittest.TestCase):
    def test_unregistered_kinds_raise_runtime_error_with_note(self):
        results = run_scenario("""
            out = [outcome(kind) for kind in CLASSES]
            out.append(outcome("solve", "no choice", {"conflicts": [], "report": "r", "kind": "k"}))
            print(json.dumps(out))
        """)
        for result in results:
            self.assertEqual(result, ["RuntimeError", ("no choice" if result is results[-1] else "boom") + NOTE, None])

    def test_registered_classes_by_kind_with_keywords(self):
        results = run_scenario("""
            print(json.dumps({
                "first": probe._register_errors(**CLASSES),
                "second": probe._register_errors(**{k: KeyError for k in CLASSES}),
                "plain": [outcome(kind) for kind in CLASSES],
                "project": outcome("project", "lockfile", {"wrote": True}),
                "sync": outcome("sync", "failed", {"partial": False, "wrote": True}),
                "solve": outcome("solve", "none", {"conflicts": ["a"], "report": "r", "kind": "k"}),
            }))
        """)
        self.assertIsNone(results["first"])
        self.assertIsNone(results["second"])
        self.assertEqual(results["plain"], [
            ["ProjectError", "boom", {}], ["EnvError", "boom", {}], ["ResolutionError", "boom", {}],
            ["NotFoundError", "boom", {}], ["AuthError", "boom", {}], ["IndexProtocolError", "boom", {}],
            ["SolveError", "boom", {}], ["SyncError", "boom", {}],
        ])
        self.assertEqual(results["project"], ["ProjectError", "lockfile", {"wrote": True}])
        self.assertEqual(results["sync"], ["SyncError", "failed", {"partial": False, "wrote": True}])
        self.assertEqual(results["solve"], ["SolveError", "none", {"conflicts": ["a"], "report": "r", "kind": "k"}])

    def test_classes_that_cannot_serve(self):
        results = run_scenario("""
            class MessageOnly(Exception):
                def __init__(self, message):
                    super().__init__(message)

            class Broken(Exception):
                def __init__(self, message):
                    raise LookupError("constructor failed")

            bad = {"project": str, "solve": MessageOnly, "env": Broken}
            probe._register_errors(**{k: bad.get(k, CLASSES[k]) for k in CLASSES})
            print(json.dumps([
                outcome("project"),
                outcome("solve", "x", {"conflicts": [], "report": "", "kind": ""}),
                outcome("env"),
            ]))
        """)
        self.assertEqual(results[0], ["TypeError", "exceptions must derive from BaseException", None])
        self.assertEqual(results[1][0], "TypeError")
        self.assertIn("unexpected keyword argument 'conflicts'", results[1][1])
        self.assertEqual(results[2], ["LookupError", "constructor failed", None])

    def test_failed_registration_stores_nothing(self):
        results = run_scenario("""
            try:
                probe._register_errors(**{**CLASSES, "project": 3})
            except TypeError as e:
                refused = [str(e), e.__notes__]
            still_unregistered = outcome("project")
            probe._register_errors(**CLASSES)
            print(json.dumps([refused, still_unregistered, outcome("project")]))
        """)
        self.assertEqual(results[0], ["'int' object is not an instance of 'type'", ["while processing 'project'"]])
        self.assertEqual(results[1][0], "RuntimeError")
        self.assertEqual(results[2], ["ProjectError", "boom", {}])

    def test_chain_text(self):
        results = run_scenario("""
            before = outcome("runtime_chain", ["A", "B", "C"])
            probe._register_errors(**CLASSES)
            print(json.dumps([before, outcome("env_chain", ["A", "B", "C"]), outcome("env_chain", ["only"])]))
        """)
        chain = "A  caused by: B\n  caused by: C\n"
        self.assertEqual(results[0], ["RuntimeError", chain, None])
        self.assertEqual(results[1], ["EnvError", chain, {}])
        self.assertEqual(results[2], ["EnvError", "only", {}])

    def test_texts_keep_every_character(self):
        # A NUL no longer ends the text: control characters show as the command line shows them,
        # and the line feeds and tabs that lay out a multi-line message stay.
        results = run_scenario("""
            texts = ["a\\0b", "first\\n\\tsecond", "\\x1b]0;title\\x07\\r"]
            before = [outcome("project", text) for text in texts]
            before.append(outcome("runtime_chain", ["outer\\0", "inner\\0x"]))
            probe._register_errors(**CLASSES)
            print(json.dumps([before, [outcome("project", text) for text in texts]]))
        """)
        shown = ["a\\0b", "first\n\tsecond", "\\u{1b}]0;title\\u{7}\\r"]
        self.assertEqual(results[0], [["RuntimeError", text + NOTE, None] for text in shown] +
                         [["RuntimeError", "outer\\0  caused by: inner\\0x\n", None]])
        self.assertEqual(results[1], [["ProjectError", text, {}] for text in shown])

    def test_resolution_failures_by_kind(self):
        results = run_scenario("""
            def lookup(*args):
                try:
                    probe.resolution_error(*args)
                except BaseException as e:
                    return [type(e).__name__, str(e)]

            unregistered = lookup("NotFound", "", 0)
            probe._register_errors(**CLASSES)
            print(json.dumps([unregistered] + [lookup(*case) for case in [
                ("NotFound", "", 0),
                ("NoResolve", "", 0),
                ("UnsupportedUsage", "", 0),
                ("NoSemanticVersionsFound", "", 0),
                ("Resolution", "NotIndexProtocol", 0),
                ("Resolution", "InvalidJson", 0),
                ("Resolution", "Status", 500),
                ("Resolution", "Status", 401),
            ]]))
        """)
        resolution = "failure during resolution  caused by: index answered badly\n"
        self.assertEqual(results[0][0], "RuntimeError")
        self.assertTrue(results[0][1].endswith(NOTE))
        self.assertEqual(results[1:8], [
            ["NotFoundError", "IRI `urn:kpar:geo` was not found: no resolver had it"],
            ["ResolutionError", "failed to resolve IRI `urn:kpar:geo`: bad"],
            ["ResolutionError", "IRI `urn:kpar:geo` is not supported: odd"],
            ["ResolutionError", "none of the following found versions are valid semantic versions one, two"],
            ["ResolutionError", resolution],
            ["IndexProtocolError", resolution],
            ["IndexProtocolError", resolution],
        ])
        kind, text = results[8]
        self.assertEqual(kind, "AuthError")
        self.assertTrue(text.startswith(resolution + "\n  "), text)
        self.assertIn("https://idx.example/**", text)
        self.assertNotIn("s3cr3t-token-value", text)


if __name__ == "__main__":
    unittest.main()
