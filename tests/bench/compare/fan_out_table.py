"""CSV export of a table view with a fan-out column (`export_table_csv_from_model`, model built with
the `_quarve` stand-in): N definitions with four usages each, one row per usage; 6408 rows against
1608 (the same export, four times the rows: linear is 4x). Then one export of 1608 rows with every
read of a model element counted (`model_calls.py`). Runs in the build's
Python with the stand-in on the path (it starts that Python itself). Usage:
python3 tests/bench/compare/fan_out_table.py [--runs N]"""

import os
import subprocess
import sys

from model_calls import STANDIN, print_model_calls
from side_by_side import BUILD_PYTHON_DIR, ROOT, build_python, compare, runs_from_argv

INSIDE = "QUARVE_BENCH_FAN_INSIDE"
USAGES_PER_DEFINITION = 4


def fan_model(definitions):
    """`P::parts`: a table view over the members of `P::Cars` (`definitions` part definitions, each
    owning four `Wheel` usages) with a name column and a column fanned out over the usages."""
    from test_tables_columns import Model

    m = Model()
    wheel = m.b.definition("Wheel", owner=m.pkg)
    cars = m.b.package("Cars", owner=m.pkg)
    for i in range(definitions):
        car = m.b.definition(f"car{i:06}", owner=cars)
        for w in range(USAGES_PER_DEFINITION):
            m.b.usage(f"w{w}", owner=car, typed_by=wheel)
    v = m.view("parts")
    m.b.expose(v, cars, members=True)
    m.column(v, "name", m.base())
    wheels = m.ref(v, "wheels", m.call("UsageFan", m.base()))
    m.column(v, "wheel", m.b.reference(wheels))
    return m.model


def export(model):
    import quarve._quarve_ext as ext

    return ext.export_table_csv_from_model(model, "P/parts")


def measure():
    small, large = fan_model(402), fan_model(1602)
    for model, rows in ((small, 1608), (large, 6408)):
        found = len(export(model).splitlines()) - 1
        if found != rows:
            sys.exit(f"the export has {found} rows, expected {rows}")
    compare("fan-out table, 6408 rows vs 1608 rows", lambda: export(large), lambda: export(small),
            runs=runs_from_argv())
    print_model_calls(small, lambda: export(small))


def main():
    if os.environ.get(INSIDE):
        measure()
        return
    paths = [str(BUILD_PYTHON_DIR), STANDIN, str(ROOT / "tests" / "python"), os.path.dirname(os.path.abspath(__file__))]
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(paths), **{INSIDE: "1"})
    sys.exit(subprocess.run([build_python(), os.path.abspath(__file__), *sys.argv[1:]], env=env).returncode)


if __name__ == "__main__":
    main()
