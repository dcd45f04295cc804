"""Authentication policies and provided projects built from Python specifications."""

import json
import os
import subprocess
import sys
import unittest

import _bundra_probe as probe

SECRET = "s3cr3t-token-value"


def info(name, version):
    return {"name": name, "publisher": None, "description": None, "version": version, "license": None,
            "maintainer": [], "website": None, "topic": [], "usage": []}


META = {"index": {}, "created": "2024-01-01T00:00:00Z", "metamodel": None, "includes_derived": None,
        "includes_implied": None, "checksum": None}


class AuthPolicyTest(unittest.TestCase):
    def test_policies(self):
        cases = [
            ({"kind": "none", "url_glob": "https://x/**", "secret": SECRET}, []),
            ({"kind": "basic", "url_glob": "https://x/**", "secret": SECRET, "username": "ann", "label": "ignored"},
             [("https://x/**", "basic", "ann", SECRET)]),
            ({"kind": "bearer", "url_glob": "https://x/**", "secret": SECRET, "username": "ignored"},
             [("https://x/**", "bearer", "python", SECRET)]),
            ({"kind": "bearer", "url_glob": "https://x/**", "secret": SECRET, "label": "ci"},
             [("https://x/**", "bearer", "ci", SECRET)]),
        ]
        for spec, credentials in cases:
            with self.subTest(spec=spec):
                self.assertEqual(probe.auth_policy(spec), (credentials, False))

    def test_refusals(self):
        cases = [
            ({"kind": "Env"}, "unknown AuthPolicy kind `Env`"),
            ({"kind": "BEARER", "url_glob": "https://x/**", "secret": SECRET}, "unknown AuthPolicy kind `BEARER`"),
            ({"kind": "basic", "url_glob": "https://x/**", "secret": SECRET, "label": "ann"},
             "incomplete AuthPolicy specification"),
            ({"kind": "basic", "secret": SECRET, "username": "ann"}, "incomplete AuthPolicy specification"),
            ({"kind": "bearer", "url_glob": "https://x/**"}, "incomplete AuthPolicy specification"),
            ({"kind": "bearer", "url_glob": "https://x/[ab", "secret": SECRET},
             "invalid URL glob `https://x/[ab`: error parsing glob 'https://x/[ab': unclosed character class; "
             "missing ']'"),
        ]
        for spec, message in cases:
            with self.subTest(spec=spec):
                with self.assertRaises(ValueError) as caught:
                    probe.auth_policy(spec)
                self.assertEqual(str(caught.exception), message)
                self.assertNotIn(SECRET, str(caught.exception))

    def run_env_policy(self, variables, keyring):
        env = {k: v for k, v in os.environ.items() if not k.startswith("BUNDRA_CRED")}
        env.update(variables)
        script = (
            "import json, _bundra_probe as p\n"
            "class AuthError(Exception): pass\n"
            "p._register_errors(**{k: AuthError for k in ['project', 'env', 'resolution', 'not_found', 'auth',"
            " 'index_protocol', 'solve', 'sync']})\n"
            "try:\n"
            f"    print(json.dumps(p.auth_policy({{'kind': 'env', 'keyring': {keyring}, 'url_glob': 'https://ignored/**'}})))\n"
            "except AuthError as e:\n"
            "    print(json.dumps(['AuthError', str(e)]))\n")
        done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=env, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        return json.loads(done.stdout), done.stderr

    def test_env_kind(self):
        result, _ = self.run_env_policy({"BUNDRA_CRED_CI": "https://ci.example/**",
                                         "BUNDRA_CRED_CI_BEARER_TOKEN": SECRET}, "False")
        self.assertEqual(result, [[["https://ci.example/**", "bearer", "CI", SECRET]], False])

    def test_env_kind_with_unreadable_variables_raises_auth(self):
        result, stderr = self.run_env_policy({"BUNDRA_CRED_CI_BEARER_TOKEN": SECRET}, "False")
        self.assertEqual(result, ["AuthError", "please specify URL pattern BUNDRA_CRED_CI for credential"])
        self.assertNotIn(SECRET, stderr)


class ProvidedMapTest(unittest.TestCase):
    def test_map(self):
        self.assertEqual(probe.provided_map([]), {})
        provided = probe.provided_map([
            ("urn:kpar:Geo", info("Geo", "2.0.0"), META),
            ("https://example.com/other", info("Other", "1.0.0"), META),
            ("urn:kpar:Geo", info("Geo", "1.0.0"), META),
        ])
        # Keys as spelled (not normalised); versions in argument order; no source files.
        self.assertEqual(provided, {"urn:kpar:Geo": [("Geo", "2.0.0", 0), ("Geo", "1.0.0", 0)],
                                    "https://example.com/other": [("Other", "1.0.0", 0)]})

    def test_invalid_iri_fails_whole(self):
        with self.assertRaises(ValueError) as caught:
            probe.provided_map([("urn:kpar:ok", info("Ok", "1.0.0"), META), ("no scheme", info("X", "1.0.0"), META)])
        self.assertTrue(str(caught.exception).startswith("invalid IRI `no scheme`: "), str(caught.exception))


if __name__ == "__main__":
    unittest.main()
