"""A project whose usage is a source tree on a server that answers late: its lock and its sync, by
the command line and by the Python functions, have the tree's requests in flight together (the
probe's two, both project files, the sources a checksum reads) and send no more of them than one
request at a time did; with credentials too."""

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
GIT_ASK = "/tree/info/refs?service=git-upload-pack"
LOCK_ASKS = {"/tree/.project.json": 6, "/tree/.meta.json": 4, "/tree": 1, GIT_ASK: 1, **SOURCE_ASKS}
# The sync compares the stored checksum, then installs: both files, the sources, and a README.md
# if the tree has one.
SYNC_ASKS = {"/tree/.project.json": 2, "/tree/.meta.json": 2, "/tree/README.md": 1,
             **{path: 2 for path in SOURCE_ASKS}}


# "user:pw" as HTTP Basic credentials.
BASIC = "Basic dXNlcjpwdw=="


def tree_routes(wanted=None):
    """The tree below /tree/, four sources whose checksums are computed, every answer late; with
    `wanted`, only to requests with that Authorization, others refused with 401."""
    info = {"name": "tree", "publisher": "acme", "version": "1.0.0", "usage": []}
    meta = {"index": {}, "created": "2025-01-01T00:00:00Z",
            "checksum": {path: {"value": "", "algorithm": "NONE"} for path in SOURCES}}
    files = {".project.json": json.dumps(info), ".meta.json": json.dumps(meta)}
    files.update({path: f"package {path[4].upper()};\n" for path in SOURCES})
    routes = [{"path": f"/tree/{name}", "body": body, "delay": DELAY} for name, body in files.items()]
    if wanted:
        refusals = [{"path": route["path"], "status": 401, "delay": DELAY} for route in routes]
        routes = [dict(route, authorization=wanted) for route in routes] + refusals
    return routes


def authorizations(server):
    """The Authorization header of each request (empty when none), path by path in arrival order."""
    sent = collections.defaultdict(list)
    for request in server.logged():
        sent[request["path"]].append(request["headers"].get("authorization", ""))
    return sent


class RemoteTreeTogetherTest(CliTestCase):
    maxDiff = None
    def served(self, name, wanted=None):
        work = self.path("servers", name)
        os.makedirs(work)
        server = ScriptedServer(tree_routes(wanted), work)
        self.addCleanup(server.close)
        return server

    def lock_then_sync(self, name, lock, sync, wanted=None, userinfo=""):
        """An app using the tree (at a URL with `userinfo` when given), locked on one fresh server and
        synced on another: for each step, the paths asked (counted) and the most requests in flight at
        once; and the lockfile."""
        lock_server, sync_server = self.served(f"{name}-lock", wanted), self.served(f"{name}-sync", wanted)
        tree_url = lock_server.url.replace("://", f"://{userinfo}") + "tree/"
        app = write_project(self.path(name), "app", version="0.1.0", usages=[{"resource": tree_url}])
        lock(app)
        lockfile = os.path.join(app, "bundra-lock.toml")
        lock_text = read_text(lockfile)
        with open(lockfile, "w", encoding="utf-8") as f:
            f.write(lock_text.replace(lock_server.url.split("://")[1], sync_server.url.split("://")[1]))
        sync(app)
        steps = [(collections.Counter(server.requests()), server.most_in_flight(), authorizations(server))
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
                (lock_asked, lock_most, _), (sync_asked, sync_most, _) = steps
                self.assertEqual(dict(lock_asked), LOCK_ASKS)
                self.assertEqual(dict(sync_asked), SYNC_ASKS)
                # The four sources of a checksum at once; the probe's two and both files in pairs.
                self.assertEqual((lock_most, sync_most), (4, 4))
                self.assertIn('remote_src = "TREE/tree/"', lock_text)
                lockfiles.add(lock_text)
        self.assertEqual(len(lockfiles), 1)

    def test_with_credentials_the_same_requests_are_in_flight_together(self):
        """A credential the server asks for costs each request one refusal, and each round of
        refusals and of requests with the credential is in flight together; one it does not ask
        for is never sent; user information in the URL goes with every request from the first."""
        glob = {"BUNDRA_CRED_TREE": "http://127.0.0.1:*/**", "BUNDRA_CRED_TREE_BASIC_USER": "user",
                "BUNDRA_CRED_TREE_BASIC_PASS": "pw"}
        shapes = [
            # name, variables, the Authorization the server asks for, user information in the URL
            ("URL-glob credential asked for", glob, BASIC, ""),
            ("URL-glob credential not asked for", glob, None, ""),
            ("user information in the URL", {}, BASIC, "user:pw@"),
        ]
        for name, variables, wanted, userinfo in shapes:
            with self.subTest(name):
                self.env.update(variables)
                try:
                    def command_line(*args):
                        return lambda app: self.assert_ok(self.bundra(*args, "--no-index", cwd=app))

                    steps, _ = self.lock_then_sync(name.split()[0] + str(len(userinfo)) + str(bool(wanted)),
                                                   command_line("lock"), command_line("sync"), wanted, userinfo)
                finally:
                    for variable in variables:
                        del self.env[variable]
                served = {route["path"] for route in tree_routes()}

                def refused_first(path):
                    # Refused without the credential, then sent again with it: every path where the
                    # server asks for it, else a path it lacks. Git asks for its own.
                    return not userinfo and path != GIT_ASK and (bool(wanted) or path not in served)

                for (asked, most, sent), plain in zip(steps, (LOCK_ASKS, SYNC_ASKS)):
                    self.assertEqual(dict(asked), {path: count * (2 if refused_first(path) else 1)
                                                   for path, count in plain.items()})
                    self.assertGreaterEqual(most, 4)
                    for path, values in sent.items():
                        if path == GIT_ASK:
                            continue
                        if refused_first(path):
                            # Each credential follows a refusal of its own request.
                            half = len(values) // 2
                            self.assertEqual(values[0], "", path)
                            self.assertEqual(sorted(values), [""] * half + [BASIC] * half, path)
                        else:
                            self.assertEqual(set(values), {BASIC if userinfo else ""}, path)
