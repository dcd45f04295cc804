"""A source project of N `.sysml` files cut from the standard library's sources (so sizes and
symbol densities are realistic), each with its own top-level package name (the project's name and the file's number)."""

import json
import re

from side_by_side import stdlib_sources

_FIRST_PACKAGE = re.compile(r"\b(package\s+)(['\w]+)")


def write_source_project(directory, name, file_count, version="1.0.0", usages=()):
    """Writes `.project.json`, `.meta.json` (every file listed, checksums left for the build)
    and `file_count` sources under `src/`; returns the sources' relative paths."""
    originals = [path.read_text(encoding="utf-8") for path in stdlib_sources()]
    relative_paths = []
    for i in range(file_count):
        text = originals[i % len(originals)]
        text = _FIRST_PACKAGE.sub(lambda m: f"{m.group(1)}{name.capitalize()}{i}_{m.group(2).strip(chr(39))}", text, count=1)
        relative = f"src/group{i // 100:03}/file{i:05}.sysml"
        path = directory / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")
        relative_paths.append(relative)
    info = {"name": name, "publisher": "bench", "version": version, "usage": list(usages)}
    meta = {"index": {}, "created": "2025-01-01T00:00:00Z",
            "checksum": {p: {"value": "", "algorithm": "NONE"} for p in relative_paths}}
    (directory / ".project.json").write_text(json.dumps(info, indent=2), encoding="utf-8")
    (directory / ".meta.json").write_text(json.dumps(meta, indent=2), encoding="utf-8")
    return relative_paths
