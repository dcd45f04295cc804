"""A certificate authority of the benchmark's own and a server certificate for 127.0.0.1 it signed,
made with `openssl`, and the run of a driver that trusts it without touching the machine: the
driver runs again, as root, in a mount namespace of its own where a bundle of the system's
authorities plus this one is bound over the system bundle, which libcurl (ours and curl's) reads.
ECDSA P-256 keys, as most HTTPS servers now offer."""

import os
import pathlib
import shlex
import shutil
import subprocess
import sys
import tempfile

SYSTEM_BUNDLE = pathlib.Path("/etc/ssl/certs/ca-certificates.crt")
_DIRECTORY_VARIABLE = "QUARVE_BENCH_TEST_CA"
_KEY = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_test_ca(directory):
    """Writes ca.crt, server.crt, server.key and bundle.crt (the system's authorities and ca.crt)
    into `directory`."""
    _openssl("req", "-x509", *_KEY, "-days", "2", "-subj", "/CN=Quarve benchmark CA", "-keyout", "ca.key",
             "-out", "ca.crt", "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=directory)
    _openssl("req", *_KEY, "-subj", "/CN=127.0.0.1", "-keyout", "server.key", "-out", "server.csr", cwd=directory)
    (directory / "server.ext").write_text("basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n"
                                          "subjectAltName=IP:127.0.0.1,DNS:localhost\n", encoding="ascii")
    _openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial",
             "-days", "2", "-extfile", "server.ext", "-out", "server.crt", cwd=directory)
    (directory / "bundle.crt").write_bytes(SYSTEM_BUNDLE.read_bytes() + (directory / "ca.crt").read_bytes())


def _why_not_trusted():
    missing = [tool for tool in ("unshare", "openssl", "mount") if not shutil.which(tool)]
    if missing:
        return f"{', '.join(missing)} missing"
    if os.geteuid() != 0:
        return "not root"
    if not SYSTEM_BUNDLE.is_file():
        return f"no {SYSTEM_BUNDLE}"
    if subprocess.run(["unshare", "--mount", "true"], stderr=subprocess.DEVNULL).returncode != 0:
        return "unshare --mount refused"
    return None


def server_certificate():
    """(certificate, key) of the test server when this run trusts the test CA, else None. The
    first call of a driver run as root with `unshare` and `openssl` runs the driver again in its
    own mount namespace and exits with its status; otherwise it says once why TLS is left out."""
    directory = os.environ.get(_DIRECTORY_VARIABLE)
    if directory:
        return pathlib.Path(directory) / "server.crt", pathlib.Path(directory) / "server.key"
    reason = _why_not_trusted()
    if reason:
        print(f"TLS rows skipped: the test CA is trusted only as root in a mount namespace of our own ({reason})",
              flush=True)
        return None
    with tempfile.TemporaryDirectory(prefix="quarve-ca-") as made:
        make_test_ca(pathlib.Path(made))
        script = (f"mount --bind {shlex.quote(made)}/bundle.crt {SYSTEM_BUNDLE} && "
                  f"exec {shlex.quote(sys.executable)} {shlex.join(sys.argv)}")
        env = dict(os.environ, **{_DIRECTORY_VARIABLE: made})
        status = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c", script],
                                env=env).returncode
    sys.exit(status)
