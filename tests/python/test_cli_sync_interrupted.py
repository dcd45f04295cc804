"""`bundra sync` of many archives, installed on worker threads, when it is killed part way, when
two run at once on the same project, and when an archive's members overlap or lie about their
sizes: what `env.toml` records is always complete on disk, the next sync completes it, and no
temporary directory is left, in the environment or in $TMPDIR."""

import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import tomllib
import unittest
import zipfile
from concurrent.futures import ThreadPoolExecutor

from cli_fixtures import RUN_CLI, CliTestCase, LoopbackIndex, child_environment, write_project

LIBRARIES = 16
PADDING_LINES = 2000  # some bulk, so that a kill often lands while copies are running
KILL_AFTER_INSTALLING = (0, 4, 10)  # progress lines seen before the kill
CONCURRENT_ROUNDS = 6  # half making the environment at once, half finding it made


def lib_names():
    return [f"lib{i}" for i in range(LIBRARIES)]


def usage_of(name):
    return {"resource": f"pkg:bundra/acme/{name}", "versionConstraint": "^1.0.0"}


def archive_members(kpar):
    with zipfile.ZipFile(kpar) as archive:
        return {info.filename: archive.read(info) for info in archive.infolist() if not info.is_dir()}


def tree_files(directory):
    files = {}
    for base, _, names in os.walk(directory):
        for name in names:
            full = os.path.join(base, name)
            with open(full, "rb") as f:
                files[os.path.relpath(full, directory).replace(os.sep, "/")] = f.read()
    return files


# Raw zip surgery for the hostile archives: the central directory and its end record.
EOCD = struct.Struct("<IHHHHIIH")
CENTRAL = struct.Struct("<IHHHHHHIIIHHHHHII")
LOCAL = struct.Struct("<IHHHHHIIIHH")


def central_records(data):
    end = data.rindex(b"PK\x05\x06")
    fields = list(EOCD.unpack_from(data, end))
    offset, records = fields[6], []
    for _ in range(fields[4]):
        record = list(CENTRAL.unpack_from(data, offset))
        length = CENTRAL.size + record[10] + record[11] + record[12]
        records.append((record, data[offset + CENTRAL.size:offset + length]))
        offset += length
    return fields, records


def with_central_records(data, fields, records):
    """The archive with its central directory replaced by `records` (header fields, then trailer)."""
    start = fields[6]
    central = b"".join(CENTRAL.pack(*record) + tail for record, tail in records)
    fields = list(fields)
    fields[3] = fields[4] = len(records)
    fields[5] = len(central)
    return data[:start] + central + EOCD.pack(*fields)


def overlapping_member(data, member):
    """A second central entry, its name as long, pointing at the local data of `member`."""
    fields, records = central_records(data)
    record, tail = next((r, t) for r, t in records if t[:r[10]].decode() == member)
    alias = "x" * (len(member) - len(".sysml")) + ".sysml"
    return with_central_records(data, fields, records + [(record, alias.encode() + tail[record[10]:])])


def lying_size(data, member, size=None, compressed_extra=0):
    """`member` declared, in its local and central headers, to unpack to `size` bytes, or with
    `compressed_extra` more bytes of data (reaching into what follows it)."""
    fields, records = central_records(data)
    data = bytearray(data)
    changed = []
    for record, tail in records:
        if tail[:record[10]].decode() == member:
            record = list(record)
            local = list(LOCAL.unpack_from(data, record[16]))
            if size is not None:
                record[9] = local[8] = size
            record[8] += compressed_extra
            local[7] += compressed_extra
            LOCAL.pack_into(data, record[16], *local)
        changed.append((record, tail))
    return with_central_records(bytes(data), fields, changed)


# Each sorts between lib1 and lib2 in lock order: name -> (how its archive is made hostile,
# whether the sync refuses it).
HOSTILE = {
    "lib1-overlap": (lambda data: overlapping_member(data, "lib1-overlap.sysml"), False),
    "lib1-shorter": (lambda data: lying_size(data, "lib1-shorter.sysml", 10), True),
    "lib1-longer": (lambda data: lying_size(data, "lib1-longer.sysml", 1 << 20), True),
    "lib1-huge": (lambda data: lying_size(data, "lib1-huge.sysml", 0xFFFFFFF0), True),
    "lib1-spill": (lambda data: lying_size(data, "lib1-spill.sysml", compressed_extra=40), False),
}
HOSTILE_APP = ["lib0", "lib1", "lib2"]


class SyncInterruptedTest(CliTestCase):
    @classmethod
    def setUpClass(cls):
        """One index of LIBRARIES archives and the hostile ones, and an app locked on them, plus
        one locked on each hostile archive among a few sound ones."""
        cls._shared = tempfile.TemporaryDirectory()
        cls.shared = os.path.realpath(cls._shared.name)
        os.makedirs(os.path.join(cls.shared, "home"))
        cls.shared_env = child_environment(os.path.join(cls.shared, "home"))
        index = os.path.join(cls.shared, "index")
        os.makedirs(index)
        cls.run_shared("index", "init", "--index-root", index)
        names = lib_names() + list(HOSTILE)
        with ThreadPoolExecutor(4) as pool:  # the builds are independent; the index takes one at a time
            kpars = dict(zip(names, pool.map(cls.build_library, names)))
        cls.members = {}  # read before any archive is made hostile
        for name, kpar in kpars.items():
            cls.members[name] = archive_members(kpar)
            if name in HOSTILE:
                with open(kpar, "rb") as f:
                    data = HOSTILE[name][0](f.read())
                with open(kpar, "wb") as f:
                    f.write(data)
            cls.run_shared("index", "add", "--kpar-path", kpar, cwd=index)
        os.makedirs(os.path.join(cls.shared, "server"))
        cls.index_dir = index
        cls.index = LoopbackIndex(index, os.path.join(cls.shared, "server"))
        apps = [("app", lib_names())] + [(name, HOSTILE_APP + [name]) for name in HOSTILE]
        with ThreadPoolExecutor(4) as pool:
            cls.apps = dict(zip((app for app, _ in apps), pool.map(lambda app: cls.locked_app(*app), apps)))

    @classmethod
    def build_library(cls, name):
        lib = write_project(os.path.join(cls.shared, name), name, package=name.replace("-", "").capitalize())
        with open(os.path.join(lib, f"{name}.sysml"), "a", encoding="utf-8") as f:
            f.writelines(f"// {name} line {n}\n" for n in range(PADDING_LINES))
        cls.run_shared("build", cwd=lib)
        return os.path.join(lib, "output", f"{name.replace('-', '_')}-1.0.0.kpar")

    @classmethod
    def locked_app(cls, directory_name, names):
        directory = write_project(os.path.join(cls.shared, directory_name), "app", version="0.1.0",
                                  usages=[usage_of(n) for n in names])
        cls.run_shared("lock", "--default-index", cls.index.url, cwd=directory)
        return directory

    @classmethod
    def tearDownClass(cls):
        cls.index.close()
        cls._shared.cleanup()

    @classmethod
    def run_shared(cls, *args, cwd=None):
        done = subprocess.run([sys.executable, "-c", RUN_CLI, "bundra", *args], cwd=cwd or cls.shared,
                              env=cls.shared_env, capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            raise AssertionError(done.stderr)

    def setUp(self):
        super().setUp()
        self.tmp = self.path("tmp")
        os.makedirs(self.tmp)
        self.env["TMPDIR"] = self.tmp

    def fresh_app(self, app="app", name="app"):
        directory = self.path(name)
        shutil.copytree(self.apps[app], directory)
        return directory

    def sync(self, app):
        return [sys.executable, "-c", RUN_CLI, "bundra", "sync", "--no-index"], dict(cwd=app, env=self.env)

    def recorded_paths(self, app):
        """Name to path of the entries `env.toml` records, each checked complete on disk: its
        files are the archive's."""
        env_toml = os.path.join(app, ".bundra", "env.toml")
        if not os.path.exists(env_toml):
            return {}
        with open(env_toml, "rb") as f:
            entries = [entry for entry in tomllib.load(f).get("project", []) if not entry.get("editable")]
        for entry in entries:
            files, members = tree_files(os.path.join(app, ".bundra", entry["path"])), self.members[entry["name"]]
            self.assertEqual(sorted(files), sorted(members), entry["name"])
            self.assertTrue(files == members, entry["name"])
        paths = {entry["name"]: entry["path"] for entry in entries}
        self.assertEqual(len(paths), len(entries), entries)
        return paths

    def recorded(self, app):
        return sorted(self.recorded_paths(app))

    def assert_nothing_staged(self, app):
        """Only the manifest, the installs and the mark of their last whole check (a sync that
        completed writes it) in the environment, nothing in $TMPDIR, nothing made beside the
        environment."""
        self.assertEqual(sorted(set(os.listdir(os.path.join(app, ".bundra"))) - {".entries-checked"}), ["env.toml", "lib"])
        self.assertEqual(os.listdir(self.tmp), [])
        self.assertEqual([name for name in os.listdir(app) if name.startswith(".bundra")], [".bundra"])

    def assert_synced_fully(self, app, expected):
        self.assert_ok(self.bundra("sync", "--no-index", cwd=app))
        self.assertEqual(self.recorded(app), sorted(expected))
        again = self.assert_ok(self.bundra("sync", "--no-index", cwd=app))
        self.assertIn("nothing to do", again.stderr)

    def test_a_kill_at_any_moment_leaves_only_complete_entries_recorded(self):
        for seen in KILL_AFTER_INSTALLING:
            with self.subTest(installing_lines_before_kill=seen):
                app = self.fresh_app(name=f"app{seen}")
                command, options = self.sync(app)
                child = subprocess.Popen(command, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True,
                                         **options)
                count = 0
                for line in child.stderr:
                    if count >= seen:
                        break
                    count += bool(re.search(r"Installing `pkg:bundra/acme/lib\d+`", line))
                child.send_signal(signal.SIGKILL)
                child.stderr.close()
                child.wait(timeout=60)
                self.recorded(app)
                self.assertEqual(os.listdir(self.tmp), [])
                self.assert_synced_fully(app, lib_names())
                self.assert_nothing_staged(app)

    def test_ctrl_c_during_installs_exits_130_and_records_only_complete_entries(self):
        """Two archives answer at once and the others only after a minute: Ctrl-C once the sync
        asked for a slow one, while it copies the fast ones, stops it where it is, with one line
        and exit code 130; what it recorded is complete, its stage is gone, and the next sync
        completes it."""
        app = self.fresh_app()
        lockfile = os.path.join(app, "bundra-lock.toml")
        with open(lockfile, encoding="utf-8") as f:
            locked = f.read()
        in_order = [p["name"] for p in tomllib.loads(locked)["project"] if p["name"] != "app"]
        fast = set(in_order[:2])
        delays = {f"acme/{name}/1.0.0/project.kpar": 60 for name in in_order if name not in fast}
        delayed = {"/" + path for path in delays}
        os.makedirs(self.path("slow-server"))
        slow = LoopbackIndex(self.index_dir, self.path("slow-server"), delays=delays)
        self.addCleanup(slow.close)
        with open(lockfile, "w", encoding="utf-8") as f:
            f.write(locked.replace(self.index.url, slow.url))
        command, options = self.sync(app)
        command[2] = "import signal; signal.signal(signal.SIGINT, signal.default_int_handler)\n" + command[2]
        child = subprocess.Popen(command, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True, **options)
        while not any(path in delayed for path in slow.requests()):  # the sync now waits on a slow one
            self.assertIsNone(child.poll())
            time.sleep(0.05)
        child.send_signal(signal.SIGINT)
        lines = child.stderr.readlines()
        child.stderr.close()
        self.assertEqual(child.wait(timeout=30), 130, "".join(lines))
        self.assertEqual(lines[-1], "error: interrupted\n", "".join(lines))
        self.assertNotIn("Traceback", "".join(lines))
        self.assertLessEqual(set(self.recorded(app)), fast)
        self.assertLessEqual(set(os.listdir(os.path.join(app, ".bundra"))), {"env.toml", "lib"})
        self.assertEqual(os.listdir(self.tmp), [])
        with open(lockfile, "w", encoding="utf-8") as f:
            f.write(locked)
        self.assert_synced_fully(app, lib_names())
        self.assert_nothing_staged(app)

    def test_a_stage_left_beside_the_environment_by_a_killed_lock_is_removed(self):
        """A sync that locks first stages the installs it begins during the lock beside where the
        environment will be (its own stage when there is one); one killed then leaves that stage
        behind, unlocked (copies in their directories, downloads as files), and the next sync
        removes it, whether it locks or reads the lockfile."""
        for locks_first in (True, False):
            with self.subTest(locks_first=locks_first):
                app = self.fresh_app(name=f"app-left-{locks_first}")
                left = os.path.join(app, ".bundra.stage-k1ll3d")
                os.makedirs(os.path.join(left, ".tmpabc123", "copy"))
                with open(os.path.join(left, ".tmpabc123", "copy", "lib0.sysml"), "w", encoding="utf-8") as f:
                    f.write("part of a copy\n")
                with open(os.path.join(left, ".tmpdef456"), "wb") as f:  # a download cut short
                    f.write(b"PK\x03\x04")
                if locks_first:
                    os.remove(os.path.join(app, "bundra-lock.toml"))
                    done = self.bundra("sync", "--default-index", self.index.url, cwd=app)
                else:
                    done = self.bundra("sync", "--no-index", cwd=app)
                self.assert_ok(done)
                self.assertEqual(self.recorded(app), sorted(lib_names()))
                self.assert_nothing_staged(app)

    def test_two_syncs_at_once_end_complete_and_consistent(self):
        for round_ in range(CONCURRENT_ROUNDS):
            with self.subTest(round=round_):
                app = self.fresh_app(name=f"app{round_}")
                if round_ % 2:  # both find the environment made, and race only in the installs
                    self.assert_ok(self.bundra("env", cwd=app))
                command, options = self.sync(app)
                children = [subprocess.Popen(command, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True,
                                             **options) for _ in range(2)]
                ended = [child.communicate(timeout=60) for child in children]
                for child, (_, stderr) in zip(children, ended):
                    # The one that finds the environment made meanwhile syncs into it.
                    self.assertEqual(child.returncode, 0, stderr)
                self.recorded(app)
                self.assert_nothing_staged(app)
                self.assert_synced_fully(app, lib_names())

    def test_archives_that_overlap_or_lie_about_sizes(self):
        for name, (_, refused) in HOSTILE.items():
            with self.subTest(archive=name):
                app = self.fresh_app(name, name)
                with open(os.path.join(app, "bundra-lock.toml"), "rb") as f:
                    locked = [p["name"] for p in tomllib.load(f)["project"] if p["name"] != "app"]
                self.assertEqual(locked, HOSTILE_APP[:2] + [name] + HOSTILE_APP[2:])
                done = self.bundra("sync", "--no-index", cwd=app)
                if refused:
                    self.assertEqual(done.returncode, 1, done.stderr)
                    self.assertIn(f"failed to install project `pkg:bundra/acme/{name}`", done.stderr)
                    self.assertEqual(self.recorded(app), HOSTILE_APP[:2])
                else:  # the project's own files, intact: an alias is no file of the project, and
                    # the deflate stream ends before the bytes that run into the next header
                    self.assert_ok(done)
                    self.assertEqual(self.recorded(app), sorted(locked))
                self.assertEqual(sorted(os.listdir(os.path.join(app, ".bundra", "lib"))),
                                 sorted(os.path.basename(path) for path in self.recorded_paths(app).values()))
                self.assertEqual(os.listdir(self.tmp), [])


if __name__ == "__main__":
    unittest.main()
