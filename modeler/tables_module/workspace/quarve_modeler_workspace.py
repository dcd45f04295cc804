"""A SysML v2 / KerML workspace that keeps its documents, text documents, index and pipeline
alive between builds, so that a change costs an incremental rebuild instead of a full load.

Every build reports the same model and diagnostics that a load from scratch of the current
contents would report. Any exception from a `Workspace` method means that this can no longer be
guaranteed: discard the workspace and construct a new one.

Two rules of the pipeline govern every step here:

1. The documents to build and the documents to invalidate in one `schedule` call are disjoint,
   compared by identity: a document in both would be reset but never resolved again.
2. The index's `erase` removes only the exports currently collected for a document, so a
   document is erased while its old content is still in place, before the content changes.
"""

import os
import pathlib
import typing
import warnings

from _quarve import (
    DiagnosticMessage,
    Diagnostics,
    Environment,
    Model,
    collect_files_recursively,
    get_default_executor,
)
from _quarve import core as quarve

# Standard-library environments by resolved directory text, for the life of the process.
_custom_environments: typing.Dict[str, Environment] = {}

_VIRTUAL_URL = "memory://sysml_model.sysml"


class WorkspaceError(RuntimeError):
    """The workspace's protocol was broken, or its result may differ from a load from scratch."""


_NAMED_ESCAPES = {"\n": "\\n", "\t": "\\t", "\r": "\\r", "\0": "\\0"}


def _shown(value):
    """`value` as text fit for a message: every control character (C0, DEL, C1) written as an
    escape (`\\n`, `\\t`, `\\r`, `\\0`, else `\\u{1b}`), so that a name cannot drive a terminal."""
    text = str(value)
    if all(" " <= ch < "\x7f" or ch > "\x9f" for ch in text):
        return text
    return "".join(
        _NAMED_ESCAPES.get(ch, f"\\u{{{ord(ch):x}}}") if ch < " " or "\x7f" <= ch <= "\x9f" else ch
        for ch in text)


class _Entry:
    __slots__ = ("doc", "path", "text", "url", "url_key")

    def __init__(self, path, url, text, doc):
        self.path = path
        self.url = url
        self.url_key = str(url)
        self.text = text
        self.doc = doc


def _validate_paths(paths):
    valid, invalid = [], []
    for given in paths:
        path = pathlib.Path(given)
        (valid if path.is_file() else invalid).append(path)
    if invalid:
        lines = "\n".join(f"`{_shown(path)}`" for path in invalid)
        raise ValueError(f"Files do not exist or are directories:\n{lines}")
    return valid


def _environment_for(stdlib_dir):
    if stdlib_dir is None:
        return Environment.get_default()
    key = str(pathlib.Path(stdlib_dir).resolve())
    cached = _custom_environments.get(key)
    if cached is not None:
        return cached
    if not os.path.isdir(key):
        warnings.warn(
            f"quarve.stdlib / std points at a missing or non-directory path: {key}; loading with an EMPTY "
            "standard library (expect resolution errors, matching the Quarve language server)",
            stacklevel=2,
        )
        # Not cached: a directory created later is used by the next workspace.
        return Environment.from_stdlib_files([])
    environment = Environment.from_stdlib_files(collect_files_recursively(key))
    _custom_environments[key] = environment
    return environment


def _read_text(path):
    with open(path, encoding="utf-8") as handle:
        return handle.read()


class Workspace:
    def __init__(self, paths, environment=None, *, sysml_source=None, attach_comments=False, stdlib_dir=None):
        valid = _validate_paths(paths)
        if not valid and sysml_source is None:
            raise ValueError("At least one of `paths` and `sysml_source` must be non-empty.")
        self._executor = get_default_executor()
        self._environment = environment if environment is not None else _environment_for(stdlib_dir)
        self._lib = self._environment.lib
        self._index = self._environment.index()
        self._pipeline = quarve.make_pipeline(quarve.PipelineOptions(static_index=self._index, lib=self._lib))
        self._attach_comments = bool(attach_comments)
        self._texts = quarve.TextDocuments.create_st()
        self._docs = []
        self._entries = {}
        self._by_path = {}
        self._parser_diags = {}
        self._pending = set()
        self._dirty = True
        self._built = False
        self._last = None
        for path in valid:
            self._open(path, _read_text(path))
        if sysml_source is not None:
            self._open_url(None, quarve.Url(_VIRTUAL_URL), "sysml", sysml_source)

    # Documents.

    def _open(self, path, text):
        language = path.suffix[1:].lower()
        self._open_url(path, quarve.make_file_url(path), language, text)

    def _open_url(self, path, url, language, text):
        url_key = str(url)
        if url_key in self._entries:
            raise WorkspaceError(f"Document already in workspace: {_shown(url_key)}")
        text_document = self._texts.open(url, language, text, 0)
        doc = quarve.Document.create_st(
            quarve.DocumentOptions(url=url, language=language, tier=quarve.DocumentTier.Project))
        with doc.write() as document:
            document.text_document = text_document
        self._docs.append(doc)
        self._entries[url_key] = _Entry(path, url, text_document, doc)
        if path is not None:
            self._by_path[pathlib.Path(path).resolve()] = url_key
        self._parser_diags[url_key] = []
        self._pending.add(url_key)
        self._dirty = True

    def _entry_for(self, path):
        resolved = pathlib.Path(path).resolve()
        url_key = self._by_path.get(resolved)
        if url_key is None:
            raise WorkspaceError(f"Document not in workspace: {_shown(resolved)}")
        return self._entries[url_key]

    def _erase_from_index(self, entry):
        with entry.doc.write() as document:
            self._index.erase(document)

    def apply_change(self, path, text=None):
        entry = self._entry_for(path)
        if text is None:
            text = _read_text(entry.path)
        self._erase_from_index(entry)
        self._texts.change_content(entry.url, [quarve.TextDocumentEditUtf8(text, None)])
        with entry.doc.write() as document:
            document.build_state = quarve.BuildState.Changed
        self._pending.add(entry.url_key)
        self._dirty = True

    def add_file(self, path, text=None):
        if pathlib.Path(path).resolve() in self._by_path:
            raise WorkspaceError(f"Document already in workspace: {_shown(path)}")
        if text is None:
            text = _read_text(path)
        self._open(pathlib.Path(path), text)

    def remove_file(self, path):
        entry = self._entry_for(path)
        self._erase_from_index(entry)
        self._texts.close(entry.url)
        self._docs = [doc for doc in self._docs if doc is not entry.doc]
        del self._entries[entry.url_key]
        self._by_path.pop(pathlib.Path(entry.path).resolve(), None)
        self._parser_diags.pop(entry.url_key, None)
        self._pending.discard(entry.url_key)
        self._dirty = True

    def move_file(self, src, dst, text=None):
        if text is None:
            text = _read_text(dst)
        self.remove_file(src)
        self.add_file(dst, text)

    # Builds.

    def build(self):
        if self._built:
            for entry in self._entries.values():
                with entry.doc.write() as document:
                    self._index.erase(document)
                    document.build_state = quarve.BuildState.Changed
                self._pending.add(entry.url_key)
            self._dirty = True
        return self._run(list(self._docs), [])

    def rebuild(self):
        if not self._built:
            return self.build()
        if not self._dirty and self._last is not None:
            return self._last
        documents = [self._entries[key].doc for key in self._pending]
        # Identity, as the pipeline compares them; a set keeps this linear in the documents.
        scheduled = {id(doc) for doc in documents}
        invalidated = [doc for doc in self._docs if id(doc) not in scheduled]
        return self._run(documents, invalidated)

    def _run(self, documents, invalidated):
        options = quarve.ScheduleOptions(validation_timing=quarve.ValidationTiming.Manual,
                                         attach_comments=self._attach_comments)
        schedule = self._pipeline.schedule(documents, options, invalidated)
        result = self._executor.run(schedule)
        if not result:
            result.rethrow_exception()
        reparsed = set(self._pending) if self._built else None
        diagnostics = self._collect(result, reparsed)
        model = Model(result, environment=self._environment, documents=list(self._docs), lib=self._lib,
                      index=self._index)
        self._pending.clear()
        self._dirty = False
        self._built = True
        self._last = (model, diagnostics)
        return self._last

    # Diagnostics.

    def _collect(self, result, reparsed):
        """`reparsed` None: every document counts as parsed again."""
        options = quarve.DiagnosticFormatOptions(colours=True, draw_tree=quarve.TreeDrawing.Unicode)
        output = Diagnostics([], [], [])
        seen = set()
        for doc, results in zip(result.documents, result.diagnostics):
            with doc.read() as document:
                url_key = str(document.url)
                if url_key not in self._entries:
                    continue
                seen.add(url_key)
                parsed_again = reparsed is None or url_key in reparsed
                if results.empty:
                    if parsed_again:
                        self._parser_diags[url_key] = []
                    continue
                self._extend(document, results, parsed_again, url_key, output, options)
        missing = sorted(set(self._entries) - seen)
        if missing:
            raise WorkspaceError(f"ExecutionResult does not cover workspace documents: {missing}")
        output.parser = [m for key in self._entries for m in self._parser_diags[key]]
        return output

    def _extend(self, document, results, parsed_again, url_key, output, options):
        filename = quarve.decode_path(document.url)
        text_document = document.text_document
        if text_document is None:
            self._messages_into(results, parsed_again, url_key, output, quarve.DiagnosticContext(
                filename=filename, source=""), options)
            return
        with text_document.read() as text:
            context = quarve.DiagnosticContext(filename=filename, source=text.text)
            self._messages_into(results, parsed_again, url_key, output, context, options)

    def _messages_into(self, results, parsed_again, url_key, output, context, options):
        if parsed_again:
            self._parser_diags[url_key] = _messages(results.parser, context, options)
        if results.validation:
            output.validation.extend(_messages(results.validation, context, options))
        if results.sema:
            output.sema.extend(_messages(results.sema, context, options))


def _messages(diagnostics, context, options):
    return [
        DiagnosticMessage(
            filename=context.filename,
            line=d.segment.range.start.line + 1,
            col=d.segment.range.start.character + 1,
            severity=d.severity,
            code=d.code,
            message=d.message,
            full_message=quarve.format_diagnostics([d], context, options),
        )
        for d in diagnostics
    ]
