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


class DiagnosticContext:
    def __init__(self, filename, source):
        self.filename = filename
        self.source = source


_SEVERITY_WORDS = {
    DiagnosticSeverity.Error: "error",
    DiagnosticSeverity.Warning: "warning",
    DiagnosticSeverity.Information: "info",
    DiagnosticSeverity.Hint: "hint",
}


def format_diagnostics(diagnostics, context, options):
    """One block per diagnostic: severity, code and message; the place; the source line."""
    lines = context.source.split("\n")
    blocks = []
    for diagnostic in diagnostics:
        start = diagnostic.segment.range.start
        source_line = lines[start.line] if 0 <= start.line < len(lines) else ""
        blocks.append(f"{_SEVERITY_WORDS[diagnostic.severity]}[{diagnostic.code}]: {diagnostic.message}\n"
                      f"  --> {context.filename}:{start.line + 1}:{start.character + 1}\n"
                      f"   | {source_line}")
    return "\n".join(blocks)
