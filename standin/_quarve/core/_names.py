"""Texts that name things: qualified names, element paths and document URLs."""


def quote_name(name):
    # An ASCII identifier is exactly a basic name: [A-Za-z_][A-Za-z0-9_]*.
    if name.isascii() and name.isidentifier():
        return name
    escaped = name.replace("\\", "\\\\").replace("'", "\\'")
    return f"'{escaped}'"


class QualifiedName:
    """The names of an element and its owners, outermost first."""

    def __init__(self, segments):
        self.segments = tuple(segments)

    def __str__(self):
        return "::".join([quote_name(s) for s in self.segments])

    def __repr__(self):
        return f"QualifiedName({str(self)!r})"


class Path:
    """Where an element sits in its document; unnamed elements show their position."""

    def __init__(self, segments):
        self.segments = tuple(segments)

    def __str__(self):
        return "/".join(self.segments)

    def __repr__(self):
        return f"Path({str(self)!r})"


class Url:
    def __init__(self, text):
        if not isinstance(text, str) or "://" not in text and not text.startswith("file:"):
            raise ValueError(f"not a URL: {text!r}")
        self._text = text

    def __str__(self):
        return self._text

    def __repr__(self):
        return f"Url({self._text!r})"

    def __eq__(self, other):
        return isinstance(other, Url) and other._text == self._text

    def __hash__(self):
        return hash(self._text)
