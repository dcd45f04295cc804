"""Documents that hold model elements, and the standard-library handle."""

from ._enums import BuildState, DocumentTier
from ._names import Url
from ._structure import TrackedList, note_structure_change
from ._text_documents import SharedMutex


class DocumentOptions:
    def __init__(self, url, language="sysml", tier=DocumentTier.Project):
        self.url = url
        self.language = language
        self.tier = tier


class Document:
    def __init__(self, url, tier=DocumentTier.Project, language="sysml"):
        if not isinstance(tier, DocumentTier):
            raise TypeError("tier must be a DocumentTier member")
        self.url = url if isinstance(url, Url) else Url(url)
        self.document_tier = tier
        self.language = language
        self.roots = []
        self.text_document = None
        self.build_state = BuildState.Changed

    @classmethod
    def create_st(cls, options):
        """A new document behind its lock, as the pipeline shares it."""
        return SharedMutex(cls(options.url, options.tier, options.language))

    @property
    def roots(self):
        return self._roots

    @roots.setter
    def roots(self, elements):
        self._roots = TrackedList(elements)
        note_structure_change()

    def __repr__(self):
        return f"Document({str(self.url)!r}, {self.document_tier.name})"


class Stdlib:
    """The standard library that evaluations resolve against."""

    def __init__(self, documents=()):
        self.documents = list(documents)
