"""Shared pieces of the package-manager function tests: a scripted loopback HTTP server, small
real projects on disk and the index files that describe them."""

import json
import os
import pathlib
import subprocess
import sys
import tempfile

import _bundra_core

FIXTURE_SCRIPT = pathlib.Path(__file__).resolve().parents[1] / "tools" / "http_fixture.py"

NO_INDEX = {"use_config": False, "no_index": True}


def call_outcome(call):
    """What the call returned (the exit code of `_run_cli`), or the name of what it raised."""
    try:
        returned = call()
    except BaseException as raised:  # noqa: B036 -- KeyboardInterrupt and SystemExit are the point
        return type(raised).__name__
    return returned if isinstance(returned, int) else "returned"


class HttpFixture:
    """The scripted server of tests/tools/http_fixture.py on a loopback port, for one `with` block."""

    def __init__(self, routes):
        self._dir = tempfile.TemporaryDirectory()
        routes_path = os.path.join(self._dir.name, "routes.json")
        with open(routes_path, "w", encoding="utf-8") as f:
            json.dump({"routes": routes}, f)
        self.log_path = os.path.join(self._dir.name, "requests.log")
        self._process = subprocess.Popen([sys.executable, str(FIXTURE_SCRIPT), routes_path, self.log_path, "120"],
                                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.port = int(self._process.stdout.readline())
        self.url = f"http://127.0.0.1:{self.port}/"

    def requests(self):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, encoding="utf-8") as f:
            return [line.split()[2] for line in f if line.startswith("REQUEST ")]

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self._process.stdin.close()
        self._process.wait(timeout=10)
        self._process.stdout.close()
        self._dir.cleanup()


def make_project(directory, name, version, text=None, usages=(), publisher="acme"):
    """A project at `directory` (made with its parents) with one SysML file, included with its
    checksum and symbols, and the given usage dicts."""
    os.makedirs(directory, exist_ok=True)
    _bundra_core.do_init_py_local_file(name, publisher, version, directory)
    source = f"{name}.sysml"
    with open(os.path.join(directory, source), "w", encoding="utf-8") as f:
        f.write(text or f"package {name.capitalize()} {{ part def Thing; }}\n")
    _bundra_core.do_include_py(directory, source, True, True, None)
    for usage in usages:
        _bundra_core.do_add_usage_py(directory, usage)
    return directory


def skip_if_within_a_project(test, directory):
    """Skips `test` (or its current subtest) when project discovery from `directory` would succeed:
    a `.project.json` or `.meta.json` that is a regular file, links followed (as discovery takes
    them), lies there or in a directory above, such as one another program left at the root. Tests that need a directory
    outside every project cannot run on such a machine."""
    position = os.path.abspath(directory)
    while True:
        for name in (".project.json", ".meta.json"):
            marker = os.path.join(position, name)
            if os.path.isfile(marker):
                test.skipTest(f"`{marker}` puts `{directory}` inside a project")
        parent = os.path.dirname(position)
        if parent == position:
            return
        position = parent


def nested(levels):
    """A dict that holds a dict, `levels` deep in all."""
    value = {}
    for _ in range(levels - 1):
        value = {"x": value}
    return value


def project_info(name, version, usage=(), publisher="acme"):
    return {"name": name, "publisher": publisher, "description": None, "version": version, "license": None,
            "maintainer": [], "website": None, "topic": [], "usage": list(usage)}


def project_meta():
    return {"index": {}, "created": "2024-01-01T00:00:00Z", "metamodel": None, "includes_derived": None,
            "includes_implied": None, "checksum": None}


def index_routes(publisher, name, versions, usage=None):
    """Routes of a read-only index holding `publisher/name` in the given versions (newest
    first), each with `.project.json` and `.meta.json`; `usage` maps a version to its usages."""
    usage = usage or {}
    entries = [{"version": v, "usage": usage.get(v, []), "kpar_size": 1, "kpar_digest": "sha256:" + "0" * 64}
               for v in versions]
    routes = [{"path": f"/{publisher}/{name}/versions.json", "body": json.dumps({"versions": entries})}]
    for v in versions:
        info = {"name": name, "publisher": publisher, "version": v, "usage": usage.get(v, [])}
        meta = {"index": {}, "created": "2024-01-01T00:00:00Z"}
        routes.append({"path": f"/{publisher}/{name}/{v}/.project.json", "body": json.dumps(info)})
        routes.append({"path": f"/{publisher}/{name}/{v}/.meta.json", "body": json.dumps(meta)})
    return routes


def index_resolution(fixture):
    return {"use_config": False, "default_index": [fixture.url]}
