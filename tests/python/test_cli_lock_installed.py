"""A lock over an index asks the same requests, with the same overlap, whatever the project's
environment holds and whether Debug records are written: no environment, the chosen versions
installed, or older versions installed; one or twenty listed versions; with and without `-v`.
No version's files are read only to compare them with an installed copy. A version the index
republished with usages nothing satisfies gives way to the installed copy of that version, and so
does a listing that names usages the version's archive lacks; an installed version stays when only
its listing changes, and a sync then replaces nothing."""

import tomllib

import hashlib
import io
import json
import os
import shutil
import threading
import time
import unittest
import zipfile
from collections import Counter
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from cli_fixtures import CliTestCase, read_text

PACKAGES = 5
RELEASES = [f"1.{minor}.0" for minor in range(20)]
# app uses pkg0..pkg3; pkg0 and pkg1 use pkg4: a graph whose first level can be asked at once.
USES = {0: [4], 1: [4], 2: [], 3: [], 4: []}
WHEN = (2025, 1, 1, 0, 0, 0)


def usage(i):
    return {"resource": f"pkg:bundra/acme/pkg{i}", "versionConstraint": "^1.0.0"}


def release_files(i, version, uses=None, note=""):
    """The archive, `.project.json` and `.meta.json` of one release, as bytes."""
    sources = {"p.sysml": f"package P{i} {{ part def D; }}\n// {version}{note}\n"}
    uses = [usage(u) for u in USES[i]] if uses is None else uses
    info = {"name": f"pkg{i}", "publisher": "acme", "version": version, "usage": uses}
    meta = {"index": {f"P{i}": "p.sysml"}, "created": "2025-01-01T00:00:00Z",
            "checksum": {p: {"value": hashlib.sha256(s.encode()).hexdigest(), "algorithm": "SHA256"}
                         for p, s in sources.items()}}
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for path, text in sources.items():
            z.writestr(zipfile.ZipInfo(path, WHEN), text)
        z.writestr(zipfile.ZipInfo(".project.json", WHEN), json.dumps(info))
        z.writestr(zipfile.ZipInfo(".meta.json", WHEN), json.dumps(meta))
    return buf.getvalue(), json.dumps(info).encode(), json.dumps(meta).encode()


def listing(i, versions, archives, uses):
    entries = [{"version": v, "usage": uses.get((i, v), [usage(u) for u in USES[i]]),
                "kpar_size": len(archives[(i, v)]),
                "kpar_digest": "sha256:" + hashlib.sha256(archives[(i, v)]).hexdigest()} for v in versions]
    return json.dumps({"versions": list(reversed(entries))}).encode()


class CountingIndex:
    """An index on loopback answering 20 ms late, one thread per connection, that counts the requests
    and the most it had under way at once. `versions` says which releases each listing shows."""

    def __init__(self):
        self.files, self.archives, self.uses = {}, {}, {}
        for i in range(PACKAGES):
            for version in RELEASES:
                archive, info, meta = release_files(i, version)
                self.archives[(i, version)] = archive
                base = f"/acme/pkg{i}/{version}"
                self.files.update({f"{base}/project.kpar": archive, f"{base}/.project.json": info,
                                   f"{base}/.meta.json": meta})
        self.lock = threading.Lock()
        self.versions = RELEASES
        self.reset()
        index = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"
            disable_nagle_algorithm = True

            def log_message(self, *args):
                pass

            def do_GET(self):
                with index.lock:
                    index.paths.append(self.path)
                    index.under_way += 1
                    index.most_under_way = max(index.most_under_way, index.under_way)
                time.sleep(0.02)
                body = index.body(self.path)
                status = b"200 OK" if body is not None else b"404 Not Found"
                body = body or b""
                self.wfile.write(b"HTTP/1.1 %s\r\nContent-Length: %d\r\n\r\n" % (status, len(body)) + body)
                self.wfile.flush()
                with index.lock:
                    index.under_way -= 1

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"

    def body(self, path):
        parts = path.split("/")
        if len(parts) == 4 and parts[3] == "versions.json" and parts[2].startswith("pkg"):
            return listing(int(parts[2][3:]), self.versions, self.archives, self.uses)
        return self.files.get(path)

    def republish(self, i, version, uses):
        """Serves other files under a version already out: other contents, other usages."""
        archive, info, meta = release_files(i, version, uses, " republished")
        self.archives[(i, version)], self.uses[(i, version)] = archive, uses
        base = f"/acme/pkg{i}/{version}"
        self.files.update({f"{base}/project.kpar": archive, f"{base}/.project.json": info, f"{base}/.meta.json": meta})

    def reset(self):
        with self.lock:
            self.paths, self.under_way, self.most_under_way = [], 0, 0

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class LockWithInstalledCopiesTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.index = CountingIndex()
        self.addCleanup(self.index.close)
        self.env["BUNDRA_NO_CONFIG"] = "true"
        self.env["NO_PROXY"] = self.env["no_proxy"] = "127.0.0.1"

    def app(self, name):
        directory = self.path(name)
        os.makedirs(directory)
        with open(os.path.join(directory, ".project.json"), "w", encoding="utf-8") as f:
            json.dump({"name": "app", "publisher": "me", "version": "0.1.0", "usage": [usage(i) for i in range(4)]}, f)
        with open(os.path.join(directory, ".meta.json"), "w", encoding="utf-8") as f:
            json.dump({"index": {}, "created": "2025-01-01T00:00:00Z"}, f)
        return directory

    def run_bundra(self, app, *args):
        result = self.bundra(*args, "--default-index", self.index.url, cwd=app)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result

    def installed(self, app, versions):
        """Syncs `app` while the index lists `versions`, then forgets the lockfile."""
        self.index.versions = versions
        self.run_bundra(app, "sync")
        self.assertEqual(len(os.listdir(os.path.join(app, ".bundra", "lib"))), PACKAGES)
        os.remove(os.path.join(app, "bundra-lock.toml"))

    def lock(self, app, verbose):
        self.index.reset()
        self.run_bundra(app, *(["-v"] if verbose else []), "lock")
        return Counter(self.index.paths), self.index.most_under_way, read_text(os.path.join(app, "bundra-lock.toml"))

    def test_requests_and_overlap_are_those_of_a_lock_without_an_environment(self):
        states = {"no environment": None, "the same versions installed": "listed", "older versions installed": ["1.0.0"]}
        for listed in (RELEASES[-1:], RELEASES):
            chosen = listed[-1]
            for state, installed in states.items():
                for verbose in (False, True):
                    with self.subTest(listed=len(listed), state=state, verbose=verbose):
                        app = self.app(f"app-{len(listed)}-{state.replace(' ', '-')}-{verbose}")
                        if installed is not None:
                            self.installed(app, listed if installed == "listed" else installed)
                        self.index.versions = listed
                        paths, most, lockfile = self.lock(app, verbose)
                        if state == "no environment" and not verbose:
                            expected_paths, expected_lockfile = paths, lockfile
                        self.assertEqual(lockfile, expected_lockfile)
                        self.assertEqual(paths, expected_paths)
                        self.assertGreater(most, 1)
                        files = [p for p in paths if p.endswith((".project.json", ".meta.json"))]
                        self.assertTrue(files)
                        self.assertTrue(all(f"/{chosen}/" in p for p in files), files)

    def test_a_republished_version_nothing_satisfies_gives_way_to_the_installed_copy(self):
        listed = RELEASES[1:2]
        for verbose in (False, True):
            with self.subTest(verbose=verbose):
                self.index = CountingIndex()
                self.addCleanup(self.index.close)
                app = self.app(f"app-republished-{verbose}")
                self.installed(app, listed)
                self.index.republish(2, listed[0], [{"resource": "pkg:bundra/acme/pkg4", "versionConstraint": "^5.0.0"}])
                self.index.versions = listed
                paths, most, lockfile = self.lock(app, verbose)
                projects = {p["name"]: p for p in tomllib.loads(lockfile)["project"]}
                self.assertEqual(projects["pkg2"]["version"], listed[0])
                self.assertEqual(list(projects["pkg2"]["sources"][0]), ["src_path", "checksum"])
                self.assertTrue(projects["pkg2"]["sources"][0]["src_path"].startswith(".bundra/lib/"), lockfile)
                for name in ("pkg0", "pkg1", "pkg3", "pkg4"):
                    self.assertIn("index_kpar", projects[name]["sources"][0])
                self.assertGreater(most, 1)
                # the republished files were read to compare them, no other version's
                files = [p for p in paths if p.endswith((".project.json", ".meta.json"))]
                self.assertTrue(all(f"/{listed[0]}/" in p for p in files), files)
                # without the environment nothing satisfies the usage
                shutil.move(os.path.join(app, ".bundra"), self.path(f"aside-{verbose}"))
                os.remove(os.path.join(app, "bundra-lock.toml"))
                failed = self.bundra("lock", "--default-index", self.index.url, cwd=app)
                self.assertNotEqual(failed.returncode, 0)
                self.assertIn("version solving failed", failed.stderr)

    def test_a_listing_naming_a_usage_the_archive_lacks_gives_way_to_the_installed_copy(self):
        """The copy is read from itself: its usages, not the listing's, while its source stays the
        index's; so the lock is the one a consistent index gives, with the same requests."""
        listed = RELEASES[1:2]
        unmet = [usage(4) | {"versionConstraint": "^5.0.0"}]
        consistent = self.app("app-consistent")
        self.index.versions = listed
        expected_paths, _, expected_lockfile = self.lock(consistent, False)
        for verbose in (False, True):
            with self.subTest(verbose=verbose):
                self.index.uses.pop((2, listed[0]), None)
                app = self.app(f"app-listing-{verbose}")
                self.installed(app, listed)
                self.index.uses[(2, listed[0])] = unmet
                paths, most, lockfile = self.lock(app, verbose)
                self.assertEqual(lockfile, expected_lockfile)
                self.assertEqual(paths, expected_paths)
                self.assertGreater(most, 1)
                # without the environment the listing's usage is met by nothing
                shutil.move(os.path.join(app, ".bundra"), self.path(f"aside-listing-{verbose}"))
                os.remove(os.path.join(app, "bundra-lock.toml"))
                failed = self.bundra("lock", "--default-index", self.index.url, cwd=app)
                self.assertNotEqual(failed.returncode, 0)
                self.assertIn("version solving failed", failed.stderr)

    def test_an_installed_version_whose_listing_alone_names_an_unmet_usage_stays(self):
        """Of two listed versions the newer is installed; then only its listing changes to name a
        usage nothing meets, of a project the app uses directly (pkg2) or through others (pkg4).
        The installed copy is compared as the lock takes the version up, so the version stays,
        locked from the index as a consistent index locks it, with the same requests; and a sync
        replaces nothing."""
        listed = RELEASES[:2]
        self.index.versions = listed
        expected_paths, _, expected_lockfile = self.lock(self.app("app-two-consistent"), False)
        for changed, unmet in ((2, 4), (4, 3)):
            with self.subTest(changed=f"pkg{changed}"):
                self.index.uses.clear()
                app = self.app(f"app-two-pkg{changed}")
                self.installed(app, listed)
                before = installed_state(app)
                self.index.uses[(changed, listed[1])] = [usage(unmet) | {"versionConstraint": "^5.0.0"}]
                paths, _, lockfile = self.lock(app, False)
                self.assertEqual(lockfile, expected_lockfile)
                self.assertEqual(paths, expected_paths)
                self.run_bundra(app, "sync")
                self.assertEqual(installed_state(app), before)

    def test_two_installed_copies_of_the_version_the_matching_one_either_first(self):
        """As above, with a second installed copy of the newer version beside the first: its own
        directory, a `.project.json` with a description (so another checksum) and its own entry in
        `env.toml`, before or after the copy the index's files equal. That copy is the match
        wherever it stands: the version stays, the lock and its requests are a consistent index's,
        and a sync installs no other version."""
        listed = RELEASES[:2]
        self.index.versions = listed
        expected_paths, _, expected_lockfile = self.lock(self.app("app-copies-consistent"), False)
        for changed, unmet in ((2, 4), (4, 3)):
            for described_first in (True, False):
                with self.subTest(changed=f"pkg{changed}", described_first=described_first):
                    self.index.uses.clear()
                    app = self.app(f"app-copies-pkg{changed}-{described_first}")
                    self.installed(app, listed)
                    add_described_copy(app, f"pkg{changed}", listed[1], described_first)
                    self.index.uses[(changed, listed[1])] = [usage(unmet) | {"versionConstraint": "^5.0.0"}]
                    paths, _, lockfile = self.lock(app, False)
                    self.assertEqual(lockfile, expected_lockfile)
                    self.assertEqual(paths, expected_paths)
                    self.index.reset()
                    self.run_bundra(app, "sync")
                    self.assertFalse([p for p in self.index.paths if f"/{listed[0]}/" in p])
                    with open(os.path.join(app, ".bundra", "env.toml"), "rb") as f:
                        entries = tomllib.load(f)["project"]
                    self.assertEqual({e["version"] for e in entries if e["name"] == f"pkg{changed}"}, {listed[1]})


def add_described_copy(app, name, version, first):
    """Installs by hand a second copy of `name` `version`: the installed one's files with a
    description in `.project.json`, and an entry of its own (no recorded checksum) before or after
    the installed one's in `env.toml`."""
    env = os.path.join(app, ".bundra")
    installed = f"lib/acme-{name}_{version}"
    copy = installed + "-described"
    shutil.copytree(os.path.join(env, installed), os.path.join(env, copy))
    info_path = os.path.join(env, copy, ".project.json")
    with open(info_path, encoding="utf-8") as f:
        info = json.load(f)
    with open(info_path, "w", encoding="utf-8") as f:
        json.dump(info | {"description": "copied by hand"}, f)
    text = read_text(os.path.join(env, "env.toml"))
    blocks = text.split("\n[[project]]\n")
    at = next(n for n, block in enumerate(blocks) if f'name = "{name}"\n' in block)
    own = "\n".join(line for line in blocks[at].split("\n") if not line.startswith("kpar_cksum"))
    blocks.insert(at if first else at + 1, own.replace(f'path = "{installed}"', f'path = "{copy}"').rstrip("\n") + "\n")
    with open(os.path.join(env, "env.toml"), "w", encoding="utf-8") as f:
        f.write("\n[[project]]\n".join(blocks))


def installed_state(app):
    """`env.toml` and the identity of each installed directory: a project replaced or added shows."""
    env = os.path.join(app, ".bundra")
    lib = os.path.join(env, "lib")
    return read_text(os.path.join(env, "env.toml")), sorted((name, os.stat(os.path.join(lib, name)).st_ino)
                                                            for name in os.listdir(lib))


if __name__ == "__main__":
    unittest.main()
