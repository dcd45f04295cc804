"""Collecting the parser, sema and validation diagnostics of a build as plain records."""

import os
import tempfile
import unittest

import _bridge_probe as probe
from _quarve import core
from _quarve._diagnostics import DiagnosticMessage, Diagnostics

Severity = core.DiagnosticSeverity
ERROR, WARNING = 0, 1
PARSER, SEMA, VALIDATION = 0, 1, 2


def message(text, severity=Severity.Error, filename=None, line=3, col=7, full=None):
    return DiagnosticMessage(filename=filename, line=line, col=col, severity=severity, code="E", message=text,
                             full_message=full if full is not None else f"full {text}")


class Textless(DiagnosticMessage):
    def __str__(self):
        raise RuntimeError("no text either")


class ModelDiagnosticsTest(unittest.TestCase):
    def collect(self, diagnostics, warnings=True):
        return probe.tables("collect_model_diagnostics", diagnostics, warnings)

    def test_stage_order_and_severity_selection(self):
        diagnostics = Diagnostics(parser=[message("p-warning", Severity.Warning), message("p-error")],
                                  sema=[message("s-hint", Severity.Hint), message("s-info", Severity.Information)],
                                  validation=[message("v-error"), message("v-text", "Error")])
        cases = {True: [("p-warning", WARNING, PARSER), ("p-error", ERROR, PARSER), ("v-error", ERROR, VALIDATION)],
                 False: [("p-error", ERROR, PARSER), ("v-error", ERROR, VALIDATION)]}
        for warnings, expected in cases.items():
            with self.subTest(warnings=warnings):
                records = self.collect(diagnostics, warnings)
                self.assertEqual([(r["message"], r["severity"], r["stage"]) for r in records], expected)

    def test_unreadable_lists_contribute_nothing(self):
        diagnostics = Diagnostics(parser=[message("parsed")], sema=[message("checked")],
                                  validation=[message("validated")])
        del diagnostics.sema
        self.assertEqual([r["message"] for r in self.collect(diagnostics)], ["parsed", "validated"])
        diagnostics.parser = [message("fine"), "not a diagnostic"]
        self.assertEqual([r["message"] for r in self.collect(diagnostics)], ["validated"])

    def test_message_replacements(self):
        textless = Textless(filename=None, line=0, col=0, severity=Severity.Error, code="E", message=None,
                            full_message=None)
        diagnostics = Diagnostics(parser=[message(None, full="its str"), textless], sema=[], validation=[])
        records = self.collect(diagnostics)
        self.assertEqual([(r["message"], r["full_message"]) for r in records],
                         [("its str", "its str"), ("diagnostic message unavailable (read failure)", None)])

    def test_paths_and_locations(self):
        with tempfile.TemporaryDirectory() as directory:
            real = os.path.join(directory, "my model.sysml")
            with open(real, "w") as file:
                file.write("package P;")
            link = os.path.join(directory, "link.sysml")
            os.symlink(real, link)
            canonical = os.path.realpath(real)
            uri = "file://" + canonical.replace(" ", "%20")
            cases = [(link, 3, 7, canonical, (uri, 3, 7)),
                     ("", 3, 7, None, None),
                     (None, 3, 7, None, None),
                     ("missing/relative.sysml", 3, 7, "missing/relative.sysml", None),
                     (link, -1, 4294967296, canonical, (uri, 0, 0)),
                     (link, 4294967295, 0, canonical, (uri, 4294967295, 0)),
                     (link, 1, "x", canonical, None)]
            for filename, line, col, path, location in cases:
                with self.subTest(filename=filename, line=line, col=col):
                    diagnostics = Diagnostics(parser=[message("m", filename=filename, line=line, col=col)], sema=[],
                                              validation=[])
                    [record] = self.collect(diagnostics)
                    self.assertEqual((record["path"], record["location"]), (path, location))
                    self.assertIsNone(record["end_line"])

    def test_records_drop_path_and_stage(self):
        diagnostics = Diagnostics(parser=[], sema=[message("a", filename="rel.sysml"), message("w", Severity.Warning)],
                                  validation=[])
        records = probe.tables("collect_diagnostic_records", diagnostics, False)
        self.assertEqual(records, [{"message": "a", "full_message": "full a", "location": None, "end_line": None,
                                    "end_col": None, "severity": ERROR}])


if __name__ == "__main__":
    unittest.main()
