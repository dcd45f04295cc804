"""Reads the texts of pipeline documents into their elements and resolves them together."""

from . import core
from .sysml_reader import read_document, resolve_documents


class ReadOutcome:
    """The parser and semantic diagnostics of one document, as pipeline diagnostics."""

    def __init__(self, parser, sema):
        self.parser = parser
        self.sema = sema


def read_into_documents(mutexes, library_documents):
    """Replaces each document's elements with those read from its text document, then
    resolves all of them against each other and `library_documents`."""
    parsed_documents = []
    for mutex in mutexes:
        with mutex.write() as document:
            parsed_documents.append(_read_one(document))
    problems = resolve_documents(parsed_documents, library_documents)
    return [ReadOutcome(_diagnostics(parsed.diagnostics, "syntax"), _diagnostics(found, "unresolved-name"))
            for parsed, found in zip(parsed_documents, problems)]


def read_library_documents(files):
    """The standard-library documents read from `files`; any problem in them is a `ValueError`."""
    parsed_documents = []
    for path in files:
        with open(path, encoding="utf-8") as handle:
            text = handle.read()
        document = core.Document(core.make_file_url(path), core.DocumentTier.StandardLibrary,
                                 _language_of(path))
        parsed_documents.append(read_document(text, document.url, into=document))
    problems = resolve_documents(parsed_documents)
    reports = [f"{path}:{p.line + 1}:{p.character + 1}: {p.message}"
               for path, parsed, found in zip(files, parsed_documents, problems)
               for p in list(parsed.diagnostics) + list(found)]
    if reports:
        raise ValueError("the standard library has errors:\n" + "\n".join(reports))
    return [parsed.document for parsed in parsed_documents]


def _read_one(document):
    text = "" if document.text_document is None else _text_of(document.text_document)
    return read_document(text, document.url, into=document)


def _text_of(text_document):
    with text_document.read() as value:
        return value.text


def _language_of(path):
    return str(path).rsplit(".", 1)[-1].lower()


def _diagnostics(found, code):
    return [core.SourceDiagnostic(d.severity, d.message, code, d.line, d.character) for d in found]
