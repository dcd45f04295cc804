"""CSV export of a 100 000-row table view (`export_table_csv_from_model`, model built with the
`_quarve` stand-in) against Python's `csv` module writing the same rows. It runs in the build's
Python with the stand-in on the path (it starts that Python itself); then one export with every
read of a model element counted (`model_calls.py`). Usage:
python3 tests/bench/compare/csv_vs_python.py [--runs N] [--rows N]"""

import csv
import io
import os
import subprocess
import sys

from model_calls import print_model_calls
from side_by_side import BUILD_PYTHON_DIR, ROOT, build_python, compare, runs_from_argv

ROW_COUNT = int(sys.argv[sys.argv.index("--rows") + 1]) if "--rows" in sys.argv else 100_000
INSIDE = "QUARVE_BENCH_CSV_INSIDE"


def table_model():
    """`P::parts`: a table view with a name column over the members of `P::Cars`, `ROW_COUNT`
    parts typed by `P::Car`."""
    from test_tables_columns import Model

    m = Model()
    car = m.b.definition("Car", owner=m.pkg)
    cars = m.b.package("Cars", owner=m.pkg)
    for i in range(ROW_COUNT):
        m.b.usage(f"car{i:06}", owner=cars, typed_by=car)
    v = m.view("parts")
    m.b.expose(v, cars, members=True)
    m.column(v, "name", m.base())
    return m.model


def measure():
    import quarve._quarve_ext as ext

    model = table_model()
    text = ext.export_table_csv_from_model(model, "P/parts")
    rows = list(csv.reader(io.StringIO(text)))
    if len(rows) != ROW_COUNT + 1:
        sys.exit(f"the export has {len(rows)} rows, expected {ROW_COUNT + 1}")

    def python_writer():
        out = io.StringIO()
        csv.writer(out).writerows(rows)
        return out.getvalue()

    compare(f"CSV export of {ROW_COUNT} rows vs Python's csv writer",
            lambda: ext.export_table_csv_from_model(model, "P/parts"), python_writer, runs=runs_from_argv())
    print_model_calls(model, lambda: ext.export_table_csv_from_model(model, "P/parts"))


def main():
    if os.environ.get(INSIDE):
        measure()
        return
    paths = [str(BUILD_PYTHON_DIR), str(ROOT / "standin"), str(ROOT / "tests" / "python"),
             os.path.dirname(os.path.abspath(__file__))]
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(paths), **{INSIDE: "1"})
    sys.exit(subprocess.run([build_python(), os.path.abspath(__file__), *sys.argv[1:]], env=env).returncode)


if __name__ == "__main__":
    main()
