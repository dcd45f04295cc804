"""Diagnostics of a model build: parser, semantic and validation messages."""


class DiagnosticMessage:
    def __init__(self, *, filename, line, col, severity, code, message, full_message):
        self.filename = filename
        self.line = line
        self.col = col
        self.severity = severity
        self.code = code
        self.message = message
        self.full_message = full_message

    def __str__(self):
        return self.full_message

    def __repr__(self):
        return f"DiagnosticMessage({self.filename!r}, {self.line}, {self.col}, {self.message!r})"


class Diagnostics:
    def __init__(self, parser, sema, validation):
        self.parser = list(parser)
        self.sema = list(sema)
        self.validation = list(validation)

    def __str__(self):
        """Every message's full text, parser first, then semantic, then validation."""
        return "\n".join(str(m) for m in self.parser + self.sema + self.validation)
