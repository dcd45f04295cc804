"""`import quarve._quarve_ext` in a fresh interpreter against `python3 -c pass`. Usage:
python3 tests/bench/compare/import_vs_python.py [--runs N]"""

from side_by_side import compare, runs_from_argv, workspace


def main():
    runs = runs_from_argv(10)
    with workspace() as ws:
        compare("import quarve._quarve_ext vs python3 -c pass",
                lambda: ws.run([ws.python, "-c", "import quarve._quarve_ext"], cwd=ws.root),
                lambda: ws.run([ws.python, "-c", "pass"], cwd=ws.root), runs=runs)


if __name__ == "__main__":
    main()
