"""A project whose usage is a source tree on a server that answers late: its lock and its sync, by
the command line and by the Python functions, have the tree's requests in flight together (the
probe's two, both project files, the sources a checksum reads) and send no more of them than one
request at a time did."""

import collections
import json
import os

import _bundra_core as bundra_core

from bundra_fixtures import NO_INDEX
from cli_fixtures import CliTestCase, ScriptedServer, read_text, write_project

# Late enough that requests sent together reach the server before the first is answered.
DELAY = 0.3
SOURCES = [f"src/{name}.sysml" for name in "abcd"]

# What one lock and one sync ask of the tree, path by path, as one request at a time asked it.
SOURCE_ASKS = {f"/tree/{path}": 1 for path in SOURCES}
# The lock's resolver also tries the URL as an archive and as a git repository, once each.
LOCK_ASKS = {"/tree/.project.json": 6, "/tree/.meta.json": 4, "/tree": 1,
             "/tree/info/refs?service=git-upload-pack": 1, **SOURCE_ASKS}
# The sync compares the stored checksum, then installs: both files, the sources, and a README.md
# if the tree has one.
SYNC_ASKS = {"/tree/.project.json": 2, "/tree/.meta.json": 2, "/tree/README.md": 1,
             **{path: 2 for path in SOURCE_ASKS}}


def tree_routes():
    """The tree below /tree/, four sources whose checksums are computed, every answer late."""
    info = {"name": "tree", "publisher": "acme", "version": "1.0.0", "usage": []}
    meta = {"index": {}, "created": "2025-01-01T00:00:00Z",
            "checksum": {path: {"value": "", "algorithm": "NONE"} for path in SOURCES}}
    files = {".project.json": json.dumps(info), ".meta.json": json.dumps(meta)}
    files.update({path: f"package {path[4].upper()};\n" for path in SOURCES})
    return [{"path": f"/tree/{name}", "body": body, "delay": DELAY} for name, body in files.items()]


class RemoteTreeTogetherTest(CliTestCase):
    def served(self, name):
        work = self.path("servers", name)
        os.makedirs(work)
        server = ScriptedServer(tree_routes(), work)
        self.addCleanup(server.close)
        return server

    def lock_then_sync(self, name, lock, sync):
        """An app using the tree, locked on one fresh server and synced on another: for each step,
        the paths asked (counted) and the most requests in flight at once; and the lockfile."""
        lock_server, sync_server = self.served(f"{name}-lock"), self.served(f"{name}-sync")
        app = write_project(self.path(name), "app", version="0.1.0",
                            usages=[{"resource": f"{lock_server.url}tree/"}])
        lock(app)
        lockfile = os.path.join(app, "bundra-lock.toml")
        lock_text = read_text(lockfile)
        with open(lockfile, "w", encoding="utf-8") as f:
            f.write(lock_text.replace(lock_server.url, sync_server.url))
        sync(app)
        steps = [(collections.Counter(server.requests()), server.most_in_flight())
                 for server in (lock_server, sync_server)]
        return steps, lock_text.replace(lock_server.url, "TREE/")

    def test_the_trees_requests_are_in_flight_together(self):
        def command_line(*args):
            return lambda app: self.assert_ok(self.bundra(*args, "--no-index", cwd=app))

        ways = [
            ("command line", command_line("lock"), command_line("sync")),
            ("Python functions", lambda app: bundra_core.do_lock_py(app, NO_INDEX, None, [], True),
             lambda app: bundra_core.do_sync_py(app, None, NO_INDEX, None, [], False)),
        ]
        lockfiles = set()
        for name, lock, sync in ways:
            with self.subTest(name):
                steps, lock_text = self.lock_then_sync(name.split()[0], lock, sync)
                (lock_asked, lock_most), (sync_asked, sync_most) = steps
                self.assertEqual(dict(lock_asked), LOCK_ASKS)
                self.assertEqual(dict(sync_asked), SYNC_ASKS)
                # The four sources of a checksum at once; the probe's two and both files in pairs.
                self.assertEqual((lock_most, sync_most), (4, 4))
                self.assertIn('remote_src = "TREE/tree/"', lock_text)
                lockfiles.add(lock_text)
        self.assertEqual(len(lockfiles), 1)
