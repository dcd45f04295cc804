"""The floors of the source tree: every `#include "…"` of the product runs down the order below,
at the level of its top folder and, inside `core/`, `cli/`, `modeler/` and `pyapi/`, of the folder
beneath that. A wrong arrow fails here with its file and line, before the next change builds on it.

The test also lists, without failing, the file pairs of one folder that include each other (a file
pair is a base name: `logger` stands for `logger.hpp` and `logger.cpp`).

Run by CTest as `include_floors`; by hand: `python3 tests/layout/test_include_floors.py -v`."""

import re
import sys
import unittest
from collections import defaultdict
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]

# The order, lowest floor first. A file may include its own folder and any folder on a floor
# before its own; folders that share a floor do not include each other.
TOP_FLOORS = [
    ["platform"],
    ["pyapi"],
    ["core"],
    ["cli"],
    ["bindings", "modeler"],
    ["entry_points"],
]
INNER_FLOORS = {
    "core": [["model"], ["symbols"], ["config"], ["auth"], ["project"], ["env"], ["index"],
             ["resolve"], ["solve"], ["lock"], ["operations"]],
    "cli": [["parser"], ["tree"], ["output"], ["commands"], ["run"]],
    "modeler": [["common"], ["bridge"], ["tables"], ["tables_module"]],
    "pyapi": [],  # one folder: every file sits in pyapi/ itself
}
# Arrows down the order that the plan still refuses: the front ends never use each other, but
# for `_run_cli`, which the bindings take from the command line in one file.
REFUSED_DOWN = {("modeler", "cli"): "a front end does not use another"}
ONLY_FROM_FILE = {("bindings", "cli"): "run_cli_function"}

SOURCE_SUFFIXES = (".hpp", ".cpp", ".h", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def floor_index(floors, name):
    for index, floor in enumerate(floors):
        if name in floor:
            return index
    return None


def refusal(source, target):
    """Why `source` may not include `target` (paths from the root), or None when it may."""
    source_parts, target_parts = source.split("/"), target.split("/")
    top, target_top = source_parts[0], target_parts[0]
    if target_top not in (name for floor in TOP_FLOORS for name in floor):
        return f"`{target_top}/` is not a product folder"
    if top != target_top:
        return top_level_refusal(source_parts, top, target_top)
    if top not in INNER_FLOORS or len(source_parts) < 3 or len(target_parts) < 3:
        return None
    return inner_refusal(top, source_parts[1], target_parts[1])


def top_level_refusal(source_parts, top, target_top):
    if (top, target_top) in REFUSED_DOWN:
        return f"`{top}/` -> `{target_top}/`: {REFUSED_DOWN[(top, target_top)]}"
    only = ONLY_FROM_FILE.get((top, target_top))
    if only is not None and Path(source_parts[-1]).stem != only:
        return f"`{top}/` includes `{target_top}/` only in `{only}`"
    return order_refusal(TOP_FLOORS, top, target_top, "")


def inner_refusal(top, folder, target_folder):
    if folder == target_folder:
        return None
    return order_refusal(INNER_FLOORS[top], folder, target_folder, top + "/")


def order_refusal(floors, name, target_name, prefix):
    own, other = floor_index(floors, name), floor_index(floors, target_name)
    for unplaced, index in ((name, own), (target_name, other)):
        if index is None:
            return f"`{prefix}{unplaced}/` has no place in the order (tests/layout)"
    if other > own:
        return f"`{prefix}{target_name}/` is above `{prefix}{name}/`"
    if other == own:
        return f"`{prefix}{name}/` and `{prefix}{target_name}/` share a floor"
    return None


def product_files():
    for floor in TOP_FLOORS:
        for top in floor:
            for path in sorted((ROOT / top).rglob("*")):
                if path.suffix in SOURCE_SUFFIXES and path.is_file():
                    yield path


def includes_of(path):
    """(line number, included path from the root) for each quoted include, resolved as the
    compiler does: beside the including file first, then from the root."""
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if match is None:
                continue
            beside = (path.parent / match.group(1)).resolve()
            if beside.is_file() and beside.is_relative_to(ROOT):
                yield number, beside.relative_to(ROOT).as_posix()
            else:
                yield number, match.group(1)


def floor_violations():
    found = []
    for path in product_files():
        source = path.relative_to(ROOT).as_posix()
        for number, target in includes_of(path):
            reason = refusal(source, target)
            if reason is not None:
                found.append(f"{source}:{number}: includes {target}: {reason}")
    return found


def mutual_pairs():
    """Base names of one folder whose files include each other, as sorted pairs."""
    uses = defaultdict(set)
    for path in product_files():
        source = path.relative_to(ROOT).with_suffix("").as_posix()
        for _, target in includes_of(path):
            base = target.rsplit(".", 1)[0]
            if base != source and base.rpartition("/")[0] == source.rpartition("/")[0]:
                uses[source].add(base)
    return sorted({tuple(sorted((a, b))) for a in uses for b in uses[a] if a in uses.get(b, ())})


class FloorRulesTest(unittest.TestCase):
    """The rules themselves, on made-up arrows, so a slip in the order cannot pass unseen."""

    def test_arrows(self):
        cases = [
            # (including file, included file, refused)
            ("core/lock/lockfile.cpp", "core/model/project.hpp", False),
            ("core/lock/lockfile.cpp", "core/lock/source.hpp", False),
            ("core/lock/lockfile.cpp", "core/operations/sync.hpp", True),
            ("core/model/project.cpp", "core/symbols/lexer.hpp", True),
            ("core/resolve/local.cpp", "core/env/local_directory_env.hpp", False),
            ("core/env/stage.cpp", "core/resolve/local.hpp", True),
            ("core/operations/sync/run_sync.cpp", "core/operations/auth/login.hpp", False),
            ("core/newfolder/a.cpp", "core/model/project.hpp", True),
            ("platform/fs/held_dir.cpp", "platform/log/logger.hpp", False),
            ("platform/log/logger.cpp", "core/model/project.hpp", True),
            ("pyapi/ref.cpp", "platform/error/error.hpp", False),
            ("pyapi/ref.cpp", "core/model/project.hpp", True),
            ("core/model/project.cpp", "pyapi/ref.hpp", False),
            ("cli/tree/root/args.cpp", "cli/parser/parser.hpp", False),
            ("cli/parser/parser.cpp", "cli/tree/root/args.hpp", True),
            ("cli/output/stdout_write.cpp", "cli/commands/lock_command.hpp", True),
            ("cli/run/run_cli.cpp", "cli/commands/lock_command.hpp", False),
            ("cli/commands/lock_command.cpp", "bindings/lock_function.hpp", True),
            ("bindings/run_cli_function.cpp", "cli/run/run_cli.hpp", False),
            ("bindings/lock_function.cpp", "cli/run/run_cli.hpp", True),
            ("bindings/lock_function.cpp", "modeler/tables/view.hpp", True),
            ("modeler/tables/view.cpp", "bindings/lock_function.hpp", True),
            ("modeler/tables_module/session.cpp", "cli/output/stdout_write.hpp", True),
            ("modeler/tables_module/workspace/module.cpp", "modeler/tables/view.hpp", False),
            ("modeler/bridge/cells.cpp", "modeler/tables/view.hpp", True),
            ("modeler/tables/view.cpp", "modeler/bridge/cells.hpp", False),
            ("entry_points/module_init.cpp", "bindings/project_api_module.hpp", False),
            ("bindings/project_api_module.cpp", "entry_points/quarve_ext_module.hpp", True),
            ("core/lock/lockfile.cpp", "tests/support/test_paths.hpp", True),
        ]
        for source, target, refused in cases:
            with self.subTest(source=source, target=target):
                self.assertEqual(refusal(source, target) is not None, refused, refusal(source, target))

    def test_every_folder_has_a_place(self):
        for top, floors in INNER_FLOORS.items():
            placed = {name for floor in floors for name in floor}
            folders = {path.name for path in (ROOT / top).iterdir() if path.is_dir()}
            with self.subTest(top=top):
                self.assertEqual(sorted(folders - placed), [], "folders missing from the order")


class IncludeFloorsTest(unittest.TestCase):
    def test_every_include_runs_down(self):
        found = floor_violations()
        if found:
            self.fail("includes against the floor order:\n" + "\n".join(found))

    def test_list_pairs_that_include_each_other(self):
        # A list to read, not a rule: such a pair is often one concept in two files.
        pairs = mutual_pairs()
        print(f"\nfile pairs of one folder that include each other: {len(pairs)}", file=sys.stderr)
        for first, second in pairs:
            print(f"  {first}  <->  {second.rpartition('/')[2]}", file=sys.stderr)


if __name__ == "__main__":
    unittest.main()
