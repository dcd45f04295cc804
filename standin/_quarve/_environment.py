"""Standard-library environments, the default executor and source-file collection."""

import pathlib

from . import core

_SOURCE_SUFFIXES = (".sysml", ".kerml")


class Environment:
    """A standard library: its documents (`lib`) and the index of their names."""

    _default = None

    def __init__(self, documents=()):
        self.lib = core.Stdlib(documents)
        self._index = core.StaticIndex()
        for document in self.lib.documents:
            self._index.insert(document)

    @classmethod
    def get_default(cls):
        """The stand-in ships no standard library: its default environment is empty."""
        if cls._default is None:
            cls._default = cls()
        return cls._default

    @classmethod
    def from_stdlib_files(cls, files):
        from .document_reading import read_library_documents

        return cls(read_library_documents([pathlib.Path(f) for f in files]))

    def index(self):
        """A copy of the index, which a pipeline may change."""
        return self._index.clone()


def collect_files_recursively(directory):
    """The `.sysml` and `.kerml` files below `directory`, sorted by path."""
    root = pathlib.Path(directory)
    return sorted(p for p in root.rglob("*") if p.suffix in _SOURCE_SUFFIXES and p.is_file())


_executor = core.Executor()


def get_default_executor():
    return _executor
