"""The floors of the source tree: every include of the product (`#include "…"` and `#include <…>`
alike) runs down the orders below: the order of the top folders and, inside a folder that has one,
the order of the folders beneath it. A wrong arrow fails here with its file and line, before the
next change builds on it.

The test also lists, without failing, the file pairs of one folder that include each other (a file
pair is a base name: `logger` stands for `logger.hpp` and `logger.cpp`).

Run by CTest as `include_floors`; by hand: `python3 tests/layout/test_include_floors.py -v`."""

import re
import sys
import tempfile
import unittest
from collections import defaultdict
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]

# The orders, lowest floor first, by the folder they order ("" is the root). A file may include
# its own folder and any folder on a floor before its own; folders that share a floor do not
# include each other. "." stands for the files that sit in the ordered folder itself. Two
# includes are judged where their paths part: `core/operations/sync/a.hpp` against
# `core/operations/lock/b.hpp` by the order of `core/operations`.
FLOORS = {
    "": [["platform"], ["pyapi"], ["core"], ["cli"], ["bindings", "modeler"], ["entry_points"]],
    "platform": [["error"], ["lazy_load"], ["text"], ["unicode"], ["fs", "interrupt", "url"],
                 ["crypto", "iri", "json", "keyring", "log", "process", "pubgrub", "regex", "semver", "spdx",
                  "time", "toml", "zip"],
                 ["git", "http"]],
    "core": [["model"], ["symbols"], ["config"], ["auth"], ["project"], ["env"], ["index"],
             ["resolve"], ["solve"], ["lock"], ["operations"]],
    # `auth` is a library of its own beneath the rest; "." is what the operations share (the
    # run's context, its fetcher, the provided projects).
    "core/operations": [["auth"], ["."], ["index", "init", "lock", "sources", "sync"], ["build", "usage"],
                        ["publish"]],
    "cli": [["parser"], ["tree"], ["output"], ["commands"], ["run"]],
    # The families' bodies use the helpers of the bodies in `cli/commands` itself.
    "cli/commands": [["."], ["auth", "env", "info"]],
    "cli/tree": [["."], ["values"], ["locators", "options"], ["subcommands"], ["groups"], ["root"]],
    "modeler": [["common"], ["bridge"], ["tables"], ["tables_module"]],
}
# Folders whose sub-folders are their own inside, not a family of their own: no order.
ONE_UNIT = {
    "platform/pubgrub": "detail/ is the solver's own inside",
    "modeler/tables_module": "workspace/ holds the embedded Python module",
}
# Arrows down the order that the plan still refuses: the front ends never use each other, but
# for `_run_cli`, which the bindings take from the command line in one file.
REFUSED_DOWN = {("modeler", "cli"): "a front end does not use another"}
ONLY_FROM_FILE = {("bindings", "cli"): "run_cli_function"}

PRODUCT = [name for floor in FLOORS[""] for name in floor]
SOURCE_SUFFIXES = (".hpp", ".cpp", ".h", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


def floor_index(floors, name):
    for index, floor in enumerate(floors):
        if name in floor:
            return index
    return None


def parting(source_parts, target_parts):
    """The folder where two paths part and the names each takes beneath it ("." for a file in
    that folder itself)."""
    depth = 0
    while True:
        own = source_parts[depth] if depth < len(source_parts) - 1 else "."
        other = target_parts[depth] if depth < len(target_parts) - 1 else "."
        if own != other or own == ".":
            return "/".join(source_parts[:depth]), own, other
        depth += 1


def refusal(source, target):
    """Why `source` may not include `target` (paths from the root), or None when it may."""
    source_parts, target_parts = source.split("/"), target.split("/")
    if len(target_parts) < 2 or target_parts[0] not in PRODUCT:
        return f"`{target_parts[0]}/` is not a product folder"
    folder, own, other = parting(source_parts, target_parts)
    if own == other:
        return None
    if folder == "":
        return top_level_refusal(source_parts, own, other)
    if folder not in FLOORS:
        return None
    return order_refusal(FLOORS[folder], own, other, folder + "/")


def top_level_refusal(source_parts, top, target_top):
    if (top, target_top) in REFUSED_DOWN:
        return f"`{top}/` -> `{target_top}/`: {REFUSED_DOWN[(top, target_top)]}"
    only = ONLY_FROM_FILE.get((top, target_top))
    if only is not None and Path(source_parts[-1]).stem != only:
        return f"`{top}/` includes `{target_top}/` only in `{only}`"
    return order_refusal(FLOORS[""], top, target_top, "")


def order_refusal(floors, name, target_name, prefix):
    def shown(n):
        return f"`{prefix}{n}/`" if n != "." else f"the files of `{prefix}`"

    own, other = floor_index(floors, name), floor_index(floors, target_name)
    for unplaced, index in ((name, own), (target_name, other)):
        if index is None:
            return f"{shown(unplaced)} has no place in the order (tests/layout)"
    if other > own:
        return f"{shown(target_name)} is above {shown(name)}"
    if other == own:
        return f"{shown(name)} and {shown(target_name)} share a floor"
    return None


def product_files():
    for top in PRODUCT:
        for path in sorted((ROOT / top).rglob("*")):
            if path.suffix in SOURCE_SUFFIXES and path.is_file():
                yield path


def includes_of(path):
    """(line number, included path) for each include of the product, resolved as the compiler
    does: a quoted one beside the including file first, then from the root; one in angle brackets
    from the root. An angle-bracket include outside the repository's folders (`<vector>`,
    `<fmt/format.h>`, `<unicode/uchar.h>`) is a library's and left out."""
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if match is None:
                continue
            quoted, angled = match.groups()
            if angled is not None:
                first = angled.split("/", 1)[0]
                if "/" in angled and not first.startswith(".") and (ROOT / first).is_dir():
                    yield number, angled
                continue
            beside = (path.parent / quoted).resolve()
            if beside.is_file() and beside.is_relative_to(ROOT):
                yield number, beside.relative_to(ROOT).as_posix()
            else:
                yield number, quoted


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
            ("core/model/usage_json.cpp", "core/operations/sync/run_sync.hpp", True),
            ("core/model/project.cpp", "core/symbols/lexer.hpp", True),
            ("core/resolve/local.cpp", "core/env/local_directory_env.hpp", False),
            ("core/env/stage.cpp", "core/resolve/local.hpp", True),
            ("core/newfolder/a.cpp", "core/model/project.hpp", True),
            # core/operations: a folder per operation, over what they share
            ("core/operations/sync/run_sync.cpp", "core/operations/run_context.hpp", False),
            ("core/operations/sync/run_sync.cpp", "core/operations/lock/project_lock.hpp", True),
            ("core/operations/lock/project_lock.hpp", "core/operations/sync/sync_env_to_lock.hpp", True),
            ("core/operations/run_fetcher.hpp", "core/operations/sync/sync_storages.hpp", True),
            ("core/operations/sync/sync_storages.hpp", "core/operations/run_fetcher.hpp", False),
            ("core/operations/usage/include_sources.cpp", "core/operations/sources/source_symbols.hpp", False),
            ("core/operations/publish/validate.cpp", "core/operations/build/build_kpar.hpp", False),
            ("core/operations/build/checks.hpp", "core/operations/publish/publish_error.hpp", True),
            ("core/operations/log_targets.hpp", "core/operations/auth/log_targets.hpp", False),
            ("core/operations/auth/login.cpp", "core/operations/run_context.hpp", True),
            ("core/operations/newop/a.cpp", "core/operations/run_context.hpp", True),
            # platform: each facility over those it uses
            ("platform/fs/held_dir.cpp", "platform/log/logger.hpp", True),
            ("platform/log/logger.cpp", "platform/url/redact.hpp", False),
            ("platform/json/decoder.cpp", "platform/http/client.hpp", True),
            ("platform/http/client.cpp", "platform/json/value.hpp", False),
            ("platform/json/decoder.cpp", "platform/toml/item.hpp", True),
            ("platform/error/error.hpp", "platform/text/utf8.hpp", True),
            ("platform/pubgrub/solver.hpp", "platform/pubgrub/detail/partial_solution.hpp", False),
            ("platform/pubgrub/detail/partial_solution.hpp", "platform/pubgrub/term.hpp", False),
            ("platform/log/logger.cpp", "core/model/project.hpp", True),
            ("pyapi/ref.cpp", "platform/error/error.hpp", False),
            ("pyapi/ref.cpp", "core/model/project.hpp", True),
            ("core/model/project.cpp", "pyapi/ref.hpp", False),
            # cli: its folders, and the families of the bodies and of the tree
            ("cli/tree/root/args.cpp", "cli/parser/parser.hpp", False),
            ("cli/parser/parser.cpp", "cli/tree/root/args.hpp", True),
            ("cli/output/stdout_write.cpp", "cli/commands/lock_command.hpp", True),
            ("cli/run/run_cli.cpp", "cli/commands/lock_command.hpp", False),
            ("cli/commands/env/env_command.cpp", "cli/commands/cli_result.hpp", False),
            ("cli/commands/sync_command.cpp", "cli/commands/env/env_command.hpp", True),
            ("cli/commands/auth/auth_login.cpp", "cli/commands/info/info_locator.hpp", True),
            ("cli/tree/groups/commands.hpp", "cli/tree/subcommands/auth_commands.hpp", False),
            ("cli/tree/subcommands/experimental_commands.cpp", "cli/tree/groups/commands.hpp", True),
            ("cli/tree/options/global_options.cpp", "cli/tree/locators/add_locator_args.hpp", True),
            ("cli/tree/arg_builders.cpp", "cli/tree/values/value_choices.hpp", True),
            ("cli/tree/values/value_choices.cpp", "cli/tree/arg_builders.hpp", False),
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

    def test_both_include_forms_are_read(self):
        text = "\n".join([
            '#include "core/operations/sync/run_sync.hpp"',
            "#include <core/operations/lock/project_lock.hpp>",
            "  #  include <platform/http/client.hpp>",
            "#include <vector>",
            "#include <fmt/format.h>",
            "#include <unicode/uchar.h>",
            "#include <tests/support/test_paths.hpp>",
            "// #include <core/lock/lock.hpp>",
        ])
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "usage_json.cpp"
            path.write_text(text + "\n", encoding="utf-8")
            found = list(includes_of(path))
        self.assertEqual(found, [(1, "core/operations/sync/run_sync.hpp"),
                                 (2, "core/operations/lock/project_lock.hpp"),
                                 (3, "platform/http/client.hpp"),
                                 (7, "tests/support/test_paths.hpp")])

    def test_every_folder_has_a_place(self):
        for folder, floors in FLOORS.items():
            placed = {name for floor in floors for name in floor}
            within = ROOT / folder
            names = {path.name for path in within.iterdir() if path.is_dir()}
            if folder and any(path.suffix in SOURCE_SUFFIXES for path in within.iterdir()):
                names.add(".")
            with self.subTest(folder=folder or "/"):
                if folder == "":
                    self.assertLessEqual(set(PRODUCT), names)
                else:
                    self.assertEqual(sorted(names - placed), [], "folders missing from the order")
                    self.assertEqual(sorted(placed - names), [], "the order names folders that are gone")

    def test_every_folder_with_families_is_ordered(self):
        # A new sub-folder with sources needs an order where it sits, or it would include freely.
        folders = set()
        for path in product_files():
            parts = path.relative_to(ROOT).parts
            folders.update("/".join(parts[:depth]) for depth in range(2, len(parts) - 1))
        self.assertEqual(sorted(folders - set(FLOORS) - set(ONE_UNIT)), [], "folders with sub-folders but no order")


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
