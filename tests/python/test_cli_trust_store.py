"""Server certificates are checked against the system's whole trust store, which OpenSSL's
SSL_CERT_FILE and SSL_CERT_DIR extend: an index served over HTTPS with a certificate from a CA
made here. The store is read once per process, so every case runs the command line in a child
process of its own (as `bundra` always does here)."""

import os
import shutil
import unittest

from cli_fixtures import CliTestCase, LoopbackIndex, make_ca_and_server, write_project

LIB_USAGE = {"resource": "pkg:bundra/acme/lib", "versionConstraint": "^1.0.0"}


@unittest.skipUnless(shutil.which("openssl"), "no openssl program to make the test CA")
class TrustStoreTest(CliTestCase):
    def setUp(self):
        super().setUp()
        self.index_with_lib()
        self.app = write_project(self.path("app"), "app", version="0.1.0", usages=[LIB_USAGE])
        os.makedirs(self.path("ca"))
        make_ca_and_server(self.path("ca"))
        os.makedirs(self.path("server"))
        self.index = LoopbackIndex(self.path("index"), self.path("server"),
                                   tls=(self.path("ca", "server.crt"), self.path("ca", "server.key")))
        self.addCleanup(self.index.close)
        for name in ("SSL_CERT_FILE", "SSL_CERT_DIR"):
            self.env.pop(name, None)

    def bundra_with(self, variables, *args, cwd):
        saved = self.env
        self.env = dict(saved, **variables)
        try:
            return self.bundra(*args, cwd=cwd)
        finally:
            self.env = saved

    def test_the_ca_trusted_through_openssl_variables(self):
        # The variables add to the system's store: with either, an index whose CA they name is
        # locked from and installed from.
        cases = [
            ("a hashed directory", {"SSL_CERT_DIR": self.path("ca", "hashed")}),
            ("a list of directories", {"SSL_CERT_DIR": os.pathsep.join([self.home, self.path("ca", "hashed")])}),
            ("a file", {"SSL_CERT_FILE": self.path("ca", "ca.crt")}),
        ]
        for number, (what, variables) in enumerate(cases):
            with self.subTest(what):
                app = write_project(self.path(f"app{number}"), "app", version="0.1.0", usages=[LIB_USAGE])
                self.assert_ok(self.bundra_with(variables, "sync", "--default-index", self.index.url, cwd=app))
                self.assertTrue(os.path.isfile(os.path.join(app, ".bundra", "lib", "acme-lib_1.0.0", "lib.sysml")))

    def test_pipes_the_variables_name_are_passed_over(self):
        # A pipe nobody writes to would hold the command at its first TLS connection until Ctrl-C,
        # and past it: only regular files are read, and the variables' other places still count.
        pipe = self.path("ca", "pipe")
        os.mkfifo(pipe)
        first = next(name for name in os.listdir(self.path("ca", "hashed")) if name.endswith(".0"))
        piped = self.path("ca", "piped")
        os.makedirs(piped)
        os.mkfifo(os.path.join(piped, first))
        shutil.copy(self.path("ca", "ca.crt"), os.path.join(piped, first[:-1] + "1"))
        hashed, ca = self.path("ca", "hashed"), self.path("ca", "ca.crt")
        cases = [
            ("SSL_CERT_FILE a pipe, SSL_CERT_DIR the CA", {"SSL_CERT_FILE": pipe, "SSL_CERT_DIR": hashed}, True),
            ("SSL_CERT_DIR a pipe, SSL_CERT_FILE the CA", {"SSL_CERT_DIR": pipe, "SSL_CERT_FILE": ca}, True),
            ("the CA's first hashed entry a pipe", {"SSL_CERT_DIR": piped}, True),
            ("SSL_CERT_FILE a pipe, nothing else", {"SSL_CERT_FILE": pipe}, False),
        ]
        for number, (what, variables, trusted) in enumerate(cases):
            with self.subTest(what):
                app = write_project(self.path(f"piped{number}"), "app", version="0.1.0", usages=[LIB_USAGE])
                result = self.bundra_with(variables, "lock", "--default-index", self.index.url, cwd=app)
                if trusted:
                    self.assert_ok(result)
                else:
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn("the certificate of `localhost` is not trusted", result.stderr)
                # The place passed over is named, so that "not trusted" does not stand alone.
                skipped = {"SSL_CERT_FILE": (pipe, "regular file"), "SSL_CERT_DIR": (pipe, "directory")}
                for variable, value in variables.items():
                    if value == pipe:
                        place, wanted = skipped[variable]
                        self.assertIn(f"warning: skipped the trust file `{place}`: it is a named pipe, not a {wanted}\n",
                                      result.stderr)
                if variables.get("SSL_CERT_DIR") == piped:
                    self.assertIn(f"skipped the trust file `{os.path.join(piped, first)}`: it is a named pipe",
                                  result.stderr)

    def test_a_refused_certificate_names_the_host_and_why(self):
        # Nobody trusts the CA; and a trusted certificate asked for by another name (the address,
        # which the certificate does not list).
        address_url = f"https://127.0.0.1:{self.index.port}/"
        cases = [
            ("untrusted", {}, self.index.url, "localhost", "unable to get local issuer certificate"),
            ("another host", {"SSL_CERT_FILE": self.path("ca", "ca.crt")}, address_url, "127.0.0.1",
             "it was made out to another host"),
        ]
        for what, variables, url, host, reason in cases:
            with self.subTest(what):
                result = self.bundra_with(variables, "lock", "--default-index", url, cwd=self.app)
                self.assertEqual(result.returncode, 1, result.stderr)
                config = f"{url}bundra-index-config.json"
                self.assertIn(
                    f"error: failed to retrieve project(s): resolution error: HTTP request to `{config}` failed: "
                    f"error sending request for url ({config})\n"
                    f"  caused by: the certificate of `{host}` is not trusted ({reason})\n", result.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.app, "bundra-lock.toml")))


if __name__ == "__main__":
    unittest.main()
