"""`import _bundra_core` (the command line's module) and `import quarve._quarve_ext` (the tables
module, the same file) in a fresh interpreter, each against `python3 -c pass`. Usage:
python3 tests/bench/compare/import_vs_python.py [--runs N]"""

from side_by_side import compare, runs_from_argv, workspace


def main():
    runs = runs_from_argv(10)
    with workspace() as ws:
        for module in ("_bundra_core", "quarve._quarve_ext"):
            compare(f"import {module} vs python3 -c pass",
                    lambda: ws.run([ws.python, "-c", f"import {module}"], cwd=ws.root),
                    lambda: ws.run([ws.python, "-c", "pass"], cwd=ws.root), runs=runs)


if __name__ == "__main__":
    main()
