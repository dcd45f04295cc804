"""Documents that hold model elements, and the standard-library handle."""

from ._enums import DocumentTier
from ._names import Url


class Document:
    def __init__(self, url, tier=DocumentTier.Project, language="sysml"):
        if not isinstance(tier, DocumentTier):
            raise TypeError("tier must be a DocumentTier member")
        self.url = url if isinstance(url, Url) else Url(url)
        self.document_tier = tier
        self.language = language
        self.roots = []

    def __repr__(self):
        return f"Document({str(self.url)!r}, {self.document_tier.name})"


class Stdlib:
    """The standard library that evaluations resolve against."""

    def __init__(self, documents=()):
        self.documents = list(documents)
