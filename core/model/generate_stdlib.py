#!/usr/bin/env python3
"""Writes stdlib_texts.cpp: the `.project.json` and `.meta.json` texts of the ten KerML and SysML
standard-library projects (release 20250201), taken from the published library folders, with the
SHA-256 checksum maps of the SysML libraries.

Run it again when the published libraries change and commit the result:
    python3 core/model/generate_stdlib.py [SHARED_DIR]
SHARED_DIR (default: $QUARVE_SHARED_DIR) holds data/sysml-release/sysml.library/ and
data/stdlib-sha256.txt. The program never reads these files at run time.
"""
import hashlib
import json
import os
import pathlib
import sys

OUTPUT = pathlib.Path(__file__).with_name("stdlib_texts.cpp")
HOST = "https://www.omg.org"
RELEASE = "20250201"

# Embedded order: (language, library name in the IRI, folder under sysml.library/).
LIBRARIES = [
    ("SysML", "Quantities-and-Units-Domain-Library", "Domain Libraries/Quantities and Units"),
    ("KerML", "Function-Library", "Kernel Libraries/Kernel Function Library"),
    ("SysML", "Systems-Library", "Systems Library"),
    ("SysML", "Cause-and-Effect-Domain-Library", "Domain Libraries/Cause and Effect"),
    ("SysML", "Requirement-Derivation-Domain-Library", "Domain Libraries/Requirement Derivation"),
    ("SysML", "Metadata-Domain-Library", "Domain Libraries/Metadata"),
    ("SysML", "Geometry-Domain-Library", "Domain Libraries/Geometry"),
    ("SysML", "Analysis-Domain-Library", "Domain Libraries/Analysis"),
    ("KerML", "Data-Type-Library", "Kernel Libraries/Kernel Data Type Library"),
    ("KerML", "Semantic-Library", "Kernel Libraries/Kernel Semantic Library"),
]

# The published indexes name two files that do not exist and lack the USCU alias of
# USCustomaryUnits. Each symbol maps to its package's file; these entries repair the index.
INDEX_REPAIRS = {
    "Systems Library": {"AnalysisCases": "AnalysisCases.sysml"},
    "Domain Libraries/Requirement Derivation": {
        "RequirementsDerivation": None,
        "RequirementDerivation": "RequirementDerivation.sysml",
    },
    "Domain Libraries/Quantities and Units": {"USCU": "USCustomaryUnits.sysml"},
}

# Two published usages name the quantities library by an IRI that no library has; a usage
# must name the library's own IRI or it can never be resolved.
QUANTITIES_IRI = f"{HOST}/spec/SysML/{RELEASE}/Quantities-and-Units-Domain-Library.kpar"
USAGE_REPAIRS = {
    f"{HOST}/spec/SysML/{RELEASE}/Quantities-and-Units-Library.kpar": QUANTITIES_IRI,
    f"{HOST}/spec/KerML/{RELEASE}/Quantities-and-Units-Library.kpar": QUANTITIES_IRI,
}


def fail(text):
    sys.exit(f"generate_stdlib: {text}")


def library_iri(language, name):
    return f"{HOST}/spec/{language}/{RELEASE}/{name}.kpar"


def load_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def load_digests(path):
    digests = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("#") or not line.strip():
            continue
        symbol, digest = line.split()
        digests[symbol] = digest
    return digests


def repaired_index(folder, index):
    index = dict(index)
    for symbol, file in INDEX_REPAIRS.get(folder, {}).items():
        if file is None:
            index.pop(symbol, None)
        else:
            index[symbol] = file
    return dict(sorted(index.items()))


def repaired_usages(usages):
    known = {library_iri(language, name) for language, name, _ in LIBRARIES}
    repaired = []
    for usage in usages:
        usage = dict(usage, resource=USAGE_REPAIRS.get(usage["resource"], usage["resource"]))
        if usage["resource"] not in known:
            fail(f"usage of unknown library {usage['resource']}")
        repaired.append(usage)
    return repaired


def checksum_map(directory, index, digests):
    """One entry per distinct file, in index order; the digest is the one listed for the
    file's own symbol and must equal the file's SHA-256."""
    checksums = {}
    for file in index.values():
        if file in checksums:
            continue
        digest = digests.get(file.removesuffix(".sysml"))
        if digest is None:
            fail(f"no digest listed for {file}")
        actual = hashlib.sha256((directory / file).read_bytes()).hexdigest()
        if actual != digest:
            fail(f"listed digest of {file} differs from the file's SHA-256 {actual}")
        checksums[file] = {"value": digest, "algorithm": "SHA256"}
    return checksums


def library_texts(root, digests, language, folder):
    directory = root / folder
    info = load_json(directory / ".project.json")
    info["usage"] = repaired_usages(info["usage"])
    meta = load_json(directory / ".meta.json")
    index = repaired_index(folder, meta["index"])
    for file in index.values():
        if not (directory / file).is_file():
            fail(f"{folder}: indexed file {file} does not exist")
    embedded_meta = {"index": index, "created": meta["created"], "metamodel": meta["metamodel"]}
    if language == "SysML":
        embedded_meta["checksum"] = checksum_map(directory, index, digests)
    return json.dumps(info, indent=2, ensure_ascii=False), json.dumps(embedded_meta, indent=2, ensure_ascii=False)


def raw_string(text):
    if ')json"' in text:
        fail("text contains the raw-string delimiter")
    return f'R"json({text})json"'


def main():
    shared = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else os.environ.get("QUARVE_SHARED_DIR", ""))
    root = shared / "data/sysml-release/sysml.library"
    if not root.is_dir():
        fail(f"no standard library under {root}; pass the shared folder")
    digests = load_digests(shared / "data/stdlib-sha256.txt")
    entries = []
    for language, name, folder in LIBRARIES:
        info, meta = library_texts(root, digests, language, folder)
        entries.append(f"    {{\"{library_iri(language, name)}\",\n     {raw_string(info)},\n     {raw_string(meta)}}},\n")
    text = (
        "// Generated by core/model/generate_stdlib.py from the published KerML and SysML standard\n"
        f"// libraries, release {RELEASE}. Do not edit by hand.\n"
        '#include "core/model/stdlib_texts.hpp"\n\n#include <array>\n\n'
        "namespace bundra::model {\nnamespace {\n\n"
        f"constexpr std::array<StdlibText, {len(entries)}> texts = {{{{\n" + "".join(entries) + "}};\n\n"
        "} // namespace\n\n"
        "std::span<const StdlibText> stdlib_texts() { return texts; }\n\n"
        "} // namespace bundra::model\n"
    )
    OUTPUT.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
