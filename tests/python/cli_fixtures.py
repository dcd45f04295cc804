"""Shared helpers of the command-line tests: runs `_run_cli` in a child process with its own
home, configuration and data directories, writes projects, makes a test CA with a certificate for
`localhost`, and serves a directory over a loopback HTTP index (tests/tools/http_fixture.py)."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from generated_index import every_file, write_index

TOOLS_DIR = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tools")

RUN_CLI = "import sys, _bundra_core; sys.exit(_bundra_core._run_cli(sys.argv[1:]))"

META = {
    "metamodel": "https://www.omg.org/spec/SysML/20250201",
    "created": "2025-01-01T00:00:00.000000Z",
}


def child_environment(home):
    """The test's environment without any BUNDRA_ setting, with private user directories."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("BUNDRA_")}
    env.update({
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "BUNDRA_TEST_CREDENTIAL_STORE": "1",
    })
    env.pop("BUNDRA_LOG_STYLE", None)
    return env


def write_project(directory, name, version="1.0.0", publisher="acme", usages=(), package=None):
    """A source project: `.project.json`, `.meta.json` and one SysML file declaring `package`."""
    os.makedirs(directory, exist_ok=True)
    package = package or name.capitalize()
    info = {"name": name, "publisher": publisher, "version": version, "usage": list(usages)}
    meta = dict(META, index={package: f"{name}.sysml"},
                checksum={f"{name}.sysml": {"value": "", "algorithm": "NONE"}})
    with open(os.path.join(directory, ".project.json"), "w", encoding="utf-8") as f:
        json.dump(info, f)
    with open(os.path.join(directory, ".meta.json"), "w", encoding="utf-8") as f:
        json.dump(meta, f)
    with open(os.path.join(directory, f"{name}.sysml"), "w", encoding="utf-8") as f:
        f.write(f"package {package};\n")
    return directory


def library_usages(count):
    """Usages of `acme/lib0` … `acme/lib{count-1}`, any 1.x version."""
    return [{"resource": f"pkg:bundra/acme/lib{i}", "versionConstraint": "^1.0.0"} for i in range(count)]


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, capture_output=True)


def make_ca_and_server(directory):
    """ca.crt, a hashed directory `hashed/` holding only it (as `openssl rehash` leaves one), and
    server.crt/server.key for `localhost` signed by it."""
    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *key, "-days", "2", "-subj", "/CN=Trust store test CA", "-keyout", "ca.key",
            "-out", "ca.crt", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=directory)
    openssl("req", *key, "-subj", "/CN=localhost", "-keyout", "server.key", "-out", "server.csr", cwd=directory)
    with open(os.path.join(directory, "server.ext"), "w", encoding="ascii") as f:
        f.write("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial",
            "-days", "2", "-extfile", "server.ext", "-out", "server.crt", cwd=directory)
    hashed = os.path.join(directory, "hashed")
    os.makedirs(hashed)
    shutil.copy(os.path.join(directory, "ca.crt"), os.path.join(hashed, "test-ca.pem"))
    openssl("rehash", hashed, cwd=directory)


class CliTestCase(unittest.TestCase):
    """A temporary directory with a private home for every test."""

    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        # Registered first, so run last: the servers a test starts are closed before their
        # directories go, or a late request's log line lands in a directory being removed.
        self.addCleanup(self._tmp.cleanup)
        self.root = os.path.realpath(self._tmp.name)
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.home)
        self.env = child_environment(self.home)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def run_script(self, script, *args, cwd=None):
        return subprocess.run([sys.executable, "-c", script, *args], cwd=cwd or self.root, env=self.env,
                              capture_output=True, text=True, timeout=120)

    def bundra(self, *args, cwd=None):
        """`_run_cli(["bundra", *args])` in a child process: its exit code, stdout and stderr."""
        return self.run_script(RUN_CLI, "bundra", *args, cwd=cwd)

    def serve_generated_index(self, libraries, answer_delay=None):
        """A loopback server of `index/`, an index of `libraries` generated libraries (generated_index),
        each answer coming `answer_delay` seconds late when given; closed when the test ends."""
        index = write_index(self.path("index"), libraries)
        os.makedirs(self.path("server"))
        delays = dict.fromkeys(every_file(index), answer_delay) if answer_delay else None
        server = LoopbackIndex(index, self.path("server"), delays)
        self.addCleanup(server.close)
        return server

    def assert_ok(self, result):
        self.assertEqual(result.returncode, 0, result.stderr)
        return result

    def index_with_lib(self):
        """`index/`, made by `bundra index init/add`, holding `acme/lib` 1.0.0 built from `lib/`."""
        write_project(self.path("lib"), "lib")
        self.assert_ok(self.bundra("build", cwd=self.path("lib")))
        os.makedirs(self.path("index"))
        self.assert_ok(self.bundra("index", "init", "--index-root", self.path("index")))
        self.assert_ok(self.bundra("index", "add", "--kpar-path", self.path("lib", "output", "lib-1.0.0.kpar"),
                                   cwd=self.path("index")))
        return self.path("index")

    def index_of_libraries(self, count, versions=("1.0.0",), usages_of=lambda i: (), add_to_library=None):
        """`index/`, made by `bundra index init/add`, holding `acme/lib0` … `acme/lib{count-1}` at each of
        `versions`, each built from `libs/lib{i}-{version}/` as `write_project` writes it with the usages
        `usages_of(i)`, after `add_to_library(directory, name)` added what it likes."""
        index_dir = self.path("index")
        os.makedirs(index_dir)
        self.assert_ok(self.bundra("index", "init", "--index-root", index_dir))
        for i in range(count):
            name = f"lib{i}"
            for version in versions:
                lib = write_project(self.path("libs", f"{name}-{version}"), name, version=version, usages=usages_of(i))
                if add_to_library:
                    add_to_library(lib, name)
                self.assert_ok(self.bundra("build", cwd=lib))
                self.assert_ok(self.bundra("index", "add", "--kpar-path",
                                           os.path.join(lib, "output", f"{name}-{version}.kpar"), cwd=index_dir))
        return index_dir


KEYRING_DRIVER = r"""
import json, subprocess, sys
daemon = subprocess.Popen(["gnome-keyring-daemon", "--unlock", "--components=secrets"], stdin=subprocess.PIPE,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, text=True)
try:
    daemon.communicate("driver-password", timeout=10)
except subprocess.TimeoutExpired:
    daemon.kill()
    sys.exit(77)
if daemon.returncode != 0:
    sys.exit(77)
results = []
for args, stdin, extra_env in json.loads(sys.argv[1]):
    env = None
    if extra_env:
        import os
        env = dict(os.environ, **extra_env)
    done = subprocess.run([sys.executable, "-c", sys.argv[2], "bundra", *args], input=stdin, capture_output=True,
                          text=True, timeout=60, env=env)
    results.append([done.returncode, done.stdout, done.stderr])
print(json.dumps(results))
"""


def keyring_session_available():
    return bool(shutil.which("dbus-run-session") and shutil.which("gnome-keyring-daemon"))


def run_in_keyring_session(test, steps):
    """Runs the bundra steps ([args, stdin, extra environment]) one after the other under a private
    session bus with a gnome-keyring daemon, as a user with a real Secret Service; their exit codes,
    stdout and stderr. Skips the test when the daemon cannot be started."""
    env = dict(test.env)
    del env["BUNDRA_TEST_CREDENTIAL_STORE"]
    env["XDG_RUNTIME_DIR"] = test.path("run")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    done = subprocess.run(["dbus-run-session", "--", sys.executable, "-c", KEYRING_DRIVER, json.dumps(steps), RUN_CLI],
                          cwd=test.root, env=env, capture_output=True, text=True, timeout=120)
    if done.returncode == 77:
        test.skipTest("gnome-keyring-daemon did not start")
    test.assertEqual(done.returncode, 0, done.stderr)
    return json.loads(done.stdout)


class ScriptedServer:
    """tests/tools/http_fixture.py on loopback, answering with the given routes; over HTTPS with
    `tls` (certificate chain, key), its URL then naming `localhost`."""

    def __init__(self, routes, work_dir, tls=None):
        self.routes_path = os.path.join(work_dir, "routes.json")
        self.log_path = os.path.join(work_dir, "requests.log")
        script = {"routes": routes}
        if tls:
            script["tls"] = {"certificate": tls[0], "key": tls[1]}
        with open(self.routes_path, "w", encoding="utf-8") as f:
            json.dump(script, f)
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(TOOLS_DIR, "http_fixture.py"), self.routes_path, self.log_path, "120"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.port = int(self.process.stdout.readline())
        self.url = f"https://localhost:{self.port}/" if tls else f"http://127.0.0.1:{self.port}/"

    def logged(self):
        """Every request so far: its method, path, headers (a dict) and body bytes."""
        if not os.path.exists(self.log_path):
            return []
        requests = []
        for line in read_text(self.log_path).splitlines():
            if line.startswith("REQUEST "):
                _, method, path = line.split(" ", 2)
                requests.append({"method": method, "path": path, "headers": {}, "body": b""})
            elif line.startswith("HEADER "):
                name, _, value = line[len("HEADER "):].partition(": ")
                requests[-1]["headers"][name.lower()] = value
            elif line.startswith("BODYHEX "):
                requests[-1]["body"] = bytes.fromhex(line[len("BODYHEX "):])
        return requests

    def requests(self):
        return [request["path"] for request in self.logged()]

    def most_in_flight(self):
        """The most requests the server held at once so far, each from its arrival to its answer."""
        path = self.log_path + ".in_flight"
        return int(read_text(path)) if os.path.exists(path) else 0

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)
        self.process.stdout.close()


class LoopbackIndex(ScriptedServer):
    """Serves every file below `directory` at its relative path, on loopback."""

    def __init__(self, directory, work_dir, delays=None, tls=None):
        routes = []
        for base, _, files in os.walk(directory):
            for name in files:
                full = os.path.join(base, name)
                relative = os.path.relpath(full, directory).replace(os.sep, "/")
                route = {"path": "/" + relative, "body_file": full}
                if delays and relative in delays:
                    route["delay"] = delays[relative]
                routes.append(route)
        super().__init__(routes, work_dir, tls)
