"""Text documents, the store that keeps them, locks around shared objects, file URLs."""

import contextlib
import pathlib
import threading
import urllib.parse

from ._names import Url


class SharedMutex:
    """A value behind a lock; `read()` and `write()` are context managers that give the value."""

    def __init__(self, value):
        self._value = value
        self._lock = threading.RLock()

    def __class_getitem__(cls, item):
        return cls

    @contextlib.contextmanager
    def read(self):
        with self._lock:
            yield self._value

    @contextlib.contextmanager
    def write(self):
        with self._lock:
            yield self._value

    def __repr__(self):
        return f"SharedMutex({self._value!r})"


class TextDocument:
    def __init__(self, url, language, text, version):
        self.url = url
        self.language = language
        self.text = text
        self.version = version


class TextDocumentEditUtf8:
    """One edit; without a range it replaces the whole text."""

    def __init__(self, text, range_=None):
        if range_ is not None:
            raise ValueError("the stand-in only replaces whole texts")
        self.text = text
        self.range = range_


class TextDocuments:
    """The open text documents, by URL."""

    def __init__(self):
        self._documents = {}

    @classmethod
    def create_st(cls):
        return cls()

    def open(self, url, language, text, version):
        key = str(url)
        if key in self._documents:
            raise ValueError(f"text document already open: {key}")
        if not isinstance(text, str):
            raise TypeError("a text document's text is a str")
        document = SharedMutex(TextDocument(url, language, text, version))
        self._documents[key] = document
        return document

    def change_content(self, url, edits):
        document = self._documents.get(str(url))
        if document is None:
            raise KeyError(f"text document not open: {url}")
        with document.write() as text_document:
            for edit in edits:
                text_document.text = edit.text
            text_document.version += 1

    def close(self, url):
        if self._documents.pop(str(url), None) is None:
            raise KeyError(f"text document not open: {url}")


def make_file_url(path):
    """The `file:` URL of an absolute form of `path`."""
    absolute = pathlib.Path(path).absolute()
    return Url("file://" + urllib.parse.quote(str(absolute)))


def decode_path(url):
    """The file path of a `file:` URL; any other URL's text."""
    text = str(url)
    if text.startswith("file://"):
        return urllib.parse.unquote(text[len("file://"):])
    return text
