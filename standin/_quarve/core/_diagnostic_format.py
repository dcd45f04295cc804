"""Diagnostics of the analysis pipeline and their display text."""

from ._enums import DiagnosticSeverity, TreeDrawing
from ._evaluation import Diagnostic
from ._syntax import DocumentSegment, PositionUtf8, RangeUtf8


class SourceDiagnostic(Diagnostic):
    """A diagnostic at a place in a document (zero-based line and character)."""

    def __init__(self, severity, message, code, line, character):
        super().__init__(severity, message, code)
        position = PositionUtf8(line, character)
        self.segment = DocumentSegment(RangeUtf8(position, position))


class DiagnosticFormatOptions:
    """`colours` and `draw_tree` are accepted; the stand-in's text is always plain."""

    def __init__(self, colours=False, draw_tree=TreeDrawing.Ascii):
        self.colours = colours
        self.draw_tree = draw_tree


# The most characters of a source line that a diagnostic's text shows: a text per diagnostic
# that copied its whole line grew with errors times line length on long generated lines.
EXCERPT_CHARS = 120
_ELLIPSIS = "\u2026"


class DiagnosticContext:
    def __init__(self, filename, source):
        self.filename = filename
        self.source = source
        self._line_starts = None

    def line_excerpt(self, number, character):
        """At most `EXCERPT_CHARS` characters of the zero-based line `number` around the
        zero-based `character`, without the line break; an ellipsis marks each side that was
        cut. "" past the last line."""
        if self._line_starts is None:
            # Found once per context: the diagnostics of one document share it.
            starts, at = [0], self.source.find("\n")
            while at >= 0:
                starts.append(at + 1)
                at = self.source.find("\n", at + 1)
            self._line_starts = starts
        if not 0 <= number < len(self._line_starts):
            return ""
        line_start = self._line_starts[number]
        line_end = self._line_starts[number + 1] - 1 if number + 1 < len(self._line_starts) else len(self.source)
        if line_end - line_start <= EXCERPT_CHARS:
            return self.source[line_start:line_end]
        start = line_start + max(0, min(character - EXCERPT_CHARS // 3, line_end - line_start - EXCERPT_CHARS))
        end = start + EXCERPT_CHARS
        return ((_ELLIPSIS if start > line_start else "") + self.source[start:end]
                + (_ELLIPSIS if end < line_end else ""))


_SEVERITY_WORDS = {
    DiagnosticSeverity.Error: "error",
    DiagnosticSeverity.Warning: "warning",
    DiagnosticSeverity.Information: "info",
    DiagnosticSeverity.Hint: "hint",
}


def format_diagnostics(diagnostics, context, options):
    """One block per diagnostic: severity, code and message; the place; an excerpt of the source line."""
    blocks = []
    for diagnostic in diagnostics:
        start = diagnostic.segment.range.start
        source_line = context.line_excerpt(start.line, start.character)
        blocks.append(f"{_SEVERITY_WORDS[diagnostic.severity]}[{diagnostic.code}]: {diagnostic.message}\n"
                      f"  --> {context.filename}:{start.line + 1}:{start.character + 1}\n"
                      f"   | {source_line}")
    return "\n".join(blocks)
