"""Looking a project up by IRI from Python: its versions and its information, through a loopback
index and a remote source."""

import json
import unittest

import _bundra_core as bundra_core
import bundra

from bundra_fixtures import HttpFixture, index_resolution, index_routes


class VersionsAndInfo(unittest.TestCase):
    def test_index_versions_highest_first_and_the_best_information(self):
        with HttpFixture(index_routes("acme", "geo", ["2.0.0", "2.0.0-rc.1", "1.0.0"])) as fixture:
            resolution = index_resolution(fixture)
            self.assertEqual(bundra_core.do_versions_py("pkg:bundra/acme/geo", resolution, None),
                             ("pkg:bundra/acme/geo", ["2.0.0", "2.0.0-rc.1", "1.0.0"], []))
            info, meta = bundra_core.do_info_py("pkg:bundra/acme/geo", resolution, None)
        self.assertEqual((info["name"], info["version"]), ("geo", "2.0.0"))
        self.assertEqual(meta["created"], "2024-01-01T00:00:00Z")

    def test_a_version_that_is_no_semantic_version_is_only_listed_as_ignored(self):
        # An index refuses such a version outright, so it comes from a remote source.
        routes = [{"path": "/fruit/.project.json", "body": json.dumps({"name": "fruit", "version": "banana"})},
                  {"path": "/fruit/.meta.json", "body": json.dumps({"index": {}, "created": "2024-01-01T00:00:00Z"})}]
        with HttpFixture(routes) as fixture:
            iri = f"{fixture.url}fruit/"
            self.assertEqual(bundra_core.do_versions_py(iri, None, None), (iri, [], ["banana"]))

    def test_failures_raise_by_kind(self):
        with HttpFixture(index_routes("acme", "geo", ["1.0.0"])) as fixture:
            resolution = index_resolution(fixture)
            with self.assertRaises(bundra.NotFoundError) as missing:
                bundra_core.do_versions_py("pkg:bundra/acme/none", resolution, None)
            self.assertTrue(str(missing.exception).startswith("IRI `pkg:bundra/acme/none` was not found"))
            with self.assertRaises(ValueError) as invalid:
                bundra_core.do_info_py("no iri", resolution, None)
            self.assertTrue(str(invalid.exception).startswith("invalid IRI `no iri`: "))
            with self.assertRaises(ValueError):
                bundra_core.do_versions_py("urn:kpar:x", {"use_config": False, "index": ["ftp://x/"]}, None)
        with HttpFixture([{"path": "/acme/geo/versions.json", "status": 401, "body": ""}]) as fixture:
            with self.assertRaises(bundra.AuthError) as rejected:
                bundra_core.do_versions_py("pkg:bundra/acme/geo", index_resolution(fixture),
                                           {"kind": "bearer", "url_glob": f"{fixture.url}**", "secret": "t0ken"})
        self.assertIn("the bearer credential for URL glob", str(rejected.exception))
        self.assertNotIn("t0ken", str(rejected.exception))


if __name__ == "__main__":
    unittest.main()
