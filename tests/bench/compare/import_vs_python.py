"""`import _bundra_core` (the command line's module) and `import quarve._quarve_ext` (the tables
module, the same file) in a fresh interpreter, each against `python3 -c pass`. With
`--instructions`, counts the instructions of one run each instead of timing them. Usage:
python3 tests/bench/compare/import_vs_python.py [--runs N] [--instructions]"""

from instruction_count import compare_instructions, instructions_wanted
from side_by_side import compare, runs_from_argv, workspace


def main():
    runs = runs_from_argv(10)
    with workspace() as ws:
        for module in ("_bundra_core", "quarve._quarve_ext"):
            title = f"import {module} vs python3 -c pass"
            if instructions_wanted():
                compare_instructions(title, [ws.python, "-c", f"import {module}"], [ws.python, "-c", "pass"],
                                     cwd=ws.root, env=ws.env)
            else:
                compare(title, lambda: ws.run([ws.python, "-c", f"import {module}"], cwd=ws.root),
                        lambda: ws.run([ws.python, "-c", "pass"], cwd=ws.root), runs=runs)


if __name__ == "__main__":
    main()
