"""An index of generated libraries on disk, as a loopback server serves it (cli_fixtures.LoopbackIndex),
and an app that uses them: `acme/lib0` … each 1.0.0, with one SysML file, using the next two."""

import hashlib
import io
import json
import os
import zipfile


def library_usage(i):
    return {"resource": f"pkg:bundra/acme/lib{i}", "versionConstraint": "^1.0.0"}


def write_json(path, value):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(value, f)


def library_archive(i, usages):
    """The `.project.json`, `.meta.json` and archive bytes of `acme/lib{i}` 1.0.0."""
    text = f"package Lib{i} {{ part def Thing; }}\n"
    info = {"name": f"lib{i}", "publisher": "acme", "version": "1.0.0", "usage": usages}
    meta = {"index": {f"Lib{i}": "lib.sysml"}, "created": "2025-01-01T00:00:00Z",
            "checksum": {"lib.sysml": {"value": hashlib.sha256(text.encode()).hexdigest(), "algorithm": "SHA256"}}}
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for name, content in (("lib.sysml", text), (".project.json", json.dumps(info)), (".meta.json", json.dumps(meta))):
            archive.writestr(zipfile.ZipInfo(name, (2025, 1, 1, 0, 0, 0)), content)
    return info, meta, buffer.getvalue()


def write_index(root, libraries):
    """The index files of `libraries` libraries below `root`; each uses the next two, so that a
    lock of the first walks all of them. Returns `root`."""
    for i in range(libraries):
        usages = [library_usage(j) for j in (i + 1, i + 2) if j < libraries]
        info, meta, data = library_archive(i, usages)
        base = os.path.join(root, "acme", f"lib{i}")
        write_json(os.path.join(base, "versions.json"), {"versions": [
            {"version": "1.0.0", "usage": usages, "kpar_size": len(data),
             "kpar_digest": "sha256:" + hashlib.sha256(data).hexdigest()}]})
        write_json(os.path.join(base, "1.0.0", ".project.json"), info)
        write_json(os.path.join(base, "1.0.0", ".meta.json"), meta)
        with open(os.path.join(base, "1.0.0", "project.kpar"), "wb") as f:
            f.write(data)
    return root


def write_app(directory):
    """An app that uses `acme/lib0`."""
    write_json(os.path.join(directory, ".project.json"),
               {"name": "app", "publisher": "me", "version": "0.1.0", "usage": [library_usage(0)]})
    write_json(os.path.join(directory, ".meta.json"), {"index": {}, "created": "2025-01-01T00:00:00Z"})
    return directory


def every_file(root):
    """The paths of every file below `root`, relative to it."""
    return [os.path.relpath(os.path.join(base, name), root) for base, _, files in os.walk(root) for name in files]
