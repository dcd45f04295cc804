"""Comments attached to elements."""

from ._element import Element


class Documentation(Element):
    _is_documentation = True

    def __init__(self, body="", name=None):
        super().__init__(name)
        self.body = body


class TextualRepresentation(Element):
    def __init__(self, language="", body="", name=None):
        super().__init__(name)
        self.language = language
        self.body = body
