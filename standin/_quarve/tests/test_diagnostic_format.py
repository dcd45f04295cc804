"""The display text of pipeline diagnostics: the place and a bounded excerpt of the source line."""

import unittest

from _quarve import core
from _quarve.core._diagnostic_format import EXCERPT_CHARS

ELLIPSIS = "\u2026"


def shown_line(source, line, character):
    """The source line as the text of an error at (line, character), both zero-based, shows it."""
    diagnostic = core.SourceDiagnostic(core.DiagnosticSeverity.Error, "m", "c", line, character)
    context = core.DiagnosticContext(filename="/f.sysml", source=source)
    text = core.format_diagnostics([diagnostic], context, core.DiagnosticFormatOptions())
    head, place, excerpt = text.split("\n")
    assert (head, place) == ("error[c]: m", f"  --> /f.sysml:{line + 1}:{character + 1}"), text
    return excerpt.removeprefix("   | ")


class ExcerptTest(unittest.TestCase):
    def test_long_lines_show_a_bounded_excerpt_around_the_place(self):
        long_line = "".join(f"{i:04}," for i in range(1000))  # 5000 characters
        source = "first\r\n" + long_line + "\nlast"
        cases = [
            ("a short line whole, its carriage return kept", 0, 2, "first\r"),
            ("the last line, without a line break", 2, 0, "last"),
            ("past the last line", 5, 0, ""),
            ("the start of a long line", 1, 0, long_line[:EXCERPT_CHARS] + ELLIPSIS),
            ("the middle of a long line", 1, 2500,
             ELLIPSIS + long_line[2500 - EXCERPT_CHARS // 3:2500 - EXCERPT_CHARS // 3 + EXCERPT_CHARS] + ELLIPSIS),
            ("the end of a long line", 1, 4999, ELLIPSIS + long_line[-EXCERPT_CHARS:]),
            ("a place past the end of a long line", 1, 9000, ELLIPSIS + long_line[-EXCERPT_CHARS:]),
        ]
        for label, line, character, expected in cases:
            with self.subTest(label):
                self.assertEqual(shown_line(source, line, character), expected)

    def test_a_line_of_exactly_the_bound_is_whole(self):
        line = "x" * EXCERPT_CHARS
        self.assertEqual(shown_line(line, 0, 60), line)
        self.assertEqual(shown_line(line + "y", 0, 60), ELLIPSIS + line[1:] + "y")


if __name__ == "__main__":
    unittest.main()
