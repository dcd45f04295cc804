"""Server certificates are checked against the system's whole trust store, which OpenSSL's
SSL_CERT_FILE and SSL_CERT_DIR extend: an index served over HTTPS with a certificate from a CA
made here. The store is read once per process, so every case runs the command line in a child
process of its own (as `bundra` always does here)."""

import os
import shutil
import subprocess
import unittest

from cli_fixtures import CliTestCase, LoopbackIndex, write_project

LIB_USAGE = {"resource": "pkg:bundra/acme/lib", "versionConstraint": "^1.0.0"}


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
