"""Shared helpers of the bridge tests: a small model and isolated interpreter runs."""

import os
import subprocess
import sys
import textwrap
import types

from _quarve import core
from _quarve.builder import ModelBuilder


def small_model():
    """A package with a definition, a typed usage, a view and an attribute with a value."""
    b = ModelBuilder()
    b.document("file:///lib.sysml", tier=core.DocumentTier.StandardLibrary)
    lib = b.package("Lib")
    b.document("file:///model.sysml")
    pkg = b.package("P")
    car_def = b.definition("Car", owner=pkg)
    car = b.usage("car", owner=pkg, typed_by=car_def)
    view = b.usage("cars", cls=core.ViewUsage, owner=pkg)
    limit = b.attribute(pkg, "limit", b.literal(7))
    return types.SimpleNamespace(builder=b, model=b.build(), lib=lib, pkg=pkg, car_def=car_def, car=car,
                                 view=view, limit=limit)


def run_isolated(test_case, code, with_standin=False, extra_path=()):
    """Runs `code` in a fresh interpreter (class cells are process-wide); it must exit cleanly."""
    paths = [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p]
    if not with_standin:
        paths = [p for p in paths if not os.path.isdir(os.path.join(p, "_quarve"))]
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(list(extra_path) + paths))
    result = subprocess.run([sys.executable, "-c", textwrap.dedent(code)], env=env, capture_output=True,
                            text=True, timeout=60)
    test_case.assertEqual(result.returncode, 0, result.stderr)
    return result.stdout


def standin_dir():
    for path in os.environ.get("PYTHONPATH", "").split(os.pathsep):
        if path and os.path.isdir(os.path.join(path, "_quarve")):
            return path
    raise RuntimeError("the _quarve stand-in is not on PYTHONPATH")
