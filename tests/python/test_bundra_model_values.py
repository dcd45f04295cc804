"""Project information, metadata and usages as Python dicts, both ways."""

import collections
import unittest

import _bundra_probe as probe

from bundra_fixtures import nested


def info(**changes):
    base = {
        "name": "Geometry",
        "publisher": "acme",
        "description": "shapes",
        "version": "1.2.0",
        "license": "MIT",
        "maintainer": ["Ann", "Bo"],
        "website": "https://acme.example/geometry",
        "topic": ["cad"],
        "usage": [
            {"resource": "urn:kpar:base", "version_constraint": "^1"},
            {"resource": "urn:kpar:any", "version_constraint": None},
            {"dir": "../shapes", "publisher": "acme", "name": "Shapes"},
            {"kpar_path": "libs/q.kpar", "publisher": "acme", "name": "Q"},
        ],
    }
    base.update(changes)
    return base


def meta(**changes):
    base = {
        "index": {"Zeta": "z.sysml", "Alpha": "a.sysml"},
        "created": "2024-05-01T10:00:00.000000Z",
        "metamodel": None,
        "includes_derived": True,
        "includes_implied": None,
        "checksum": {"z.sysml": {"value": "ab" * 32, "algorithm": "SHA256"}},
    }
    base.update(changes)
    return base


class RoundTripTest(unittest.TestCase):
    def test_complete_records_come_back_equal_in_key_order(self):
        back_info, back_meta = probe.model_roundtrip(info(), meta())
        self.assertEqual(back_info, info())
        self.assertEqual(list(back_info), list(info()))
        self.assertEqual(back_meta, meta())
        self.assertEqual(list(back_meta), list(meta()))
        self.assertEqual(list(back_meta["index"]), ["Zeta", "Alpha"])

    def test_values_that_convert(self):
        cases = [
            (info(publisher=None, description=None, license=None, website=None), meta(), None),
            (info(maintainer=("Ann", "Bo"), topic=[]), meta(), ("maintainer", ["Ann", "Bo"])),
            (info(), meta(checksum={}), ("checksum", {})),
            (info(), meta(checksum=None, index={}), ("checksum", None)),
            # Nothing is validated here: the operations that use the records do.
            (info(version="not a version", usage=[]), meta(created="yesterday"), ("version", "not a version")),
        ]
        for given_info, given_meta, check in cases:
            with self.subTest(check=check):
                back_info, back_meta = probe.model_roundtrip(given_info, given_meta)
                if check:
                    key, expected = check
                    self.assertEqual({**back_info, **back_meta}[key], expected)
                else:
                    self.assertEqual(back_info, given_info)

    def test_any_mapping_serves(self):
        ordered = collections.OrderedDict(info())
        self.assertEqual(probe.model_roundtrip(ordered, meta())[0], info())


class RefusalTest(unittest.TestCase):
    def test_missing_key_is_the_lookup_error(self):
        without = info()
        del without["website"]
        with self.assertRaises(KeyError) as caught:
            probe.model_roundtrip(without, meta())
        self.assertEqual(caught.exception.args, ("website",))
        no_checksum = meta()
        del no_checksum["checksum"]
        with self.assertRaises(KeyError):
            probe.model_roundtrip(info(), no_checksum)

    def test_wrong_values_name_the_field_with_the_cause(self):
        cases = [
            (info(maintainer="Ann"), meta(), "InterchangeProjectInfoG.maintainer", "Can't extract `str` to `Vec`"),
            (info(maintainer=5), meta(), "InterchangeProjectInfoG.maintainer", "'int' object is not an instance of 'Sequence'"),
            (info(maintainer=["Ann", 3]), meta(), "InterchangeProjectInfoG.maintainer",
             "'int' object is not an instance of 'str'"),
            (info(name=None), meta(), "InterchangeProjectInfoG.name", "'None' is not an instance of 'str'"),
            (info(), meta(includes_derived=1), "InterchangeProjectMetadataG.includes_derived",
             "'int' object is not an instance of 'bool'"),
            (info(), meta(index=[("A", "a.sysml")]), "InterchangeProjectMetadataG.index",
             "'list' object is not an instance of 'dict'"),
            (info(), meta(index=collections.ChainMap({"A": "a"})), "InterchangeProjectMetadataG.index",
             "'ChainMap' object is not an instance of 'dict'"),
            (info(), meta(checksum={"a": {"value": 1, "algorithm": "SHA256"}}), "InterchangeProjectMetadataG.checksum",
             "failed to extract field InterchangeProjectChecksumRaw.value"),
            (info(usage="urn:kpar:x"), meta(), "InterchangeProjectInfoG.usage", "Can't extract `str` to `Vec`"),
        ]
        for given_info, given_meta, field, cause in cases:
            with self.subTest(field=field, cause=cause):
                with self.assertRaises(TypeError) as caught:
                    probe.model_roundtrip(given_info, given_meta)
                self.assertEqual(str(caught.exception), f"failed to extract field {field}")
                self.assertEqual(str(caught.exception.__cause__), cause)

    def test_failure_inside_one_checksum_keeps_its_own_cause(self):
        with self.assertRaises(TypeError) as caught:
            probe.model_roundtrip(info(), meta(checksum={"a": {"value": "x"}}))
        self.assertEqual(str(caught.exception), "failed to extract field InterchangeProjectMetadataG.checksum")
        self.assertIsInstance(caught.exception.__cause__, KeyError)


class UsageTest(unittest.TestCase):
    def test_variants(self):
        cases = [
            ({"resource": "urn:kpar:a", "version_constraint": None}, "Resource"),
            ({"resource": "urn:kpar:a", "version_constraint": ">=1", "dir": "x", "publisher": "p", "name": "n"},
             "Resource"),
            ({"dir": "../b", "publisher": "p", "name": "B"}, "Directory"),
            ({"kpar_path": "b.kpar", "publisher": "p", "name": "B"}, "KparPath"),
            # A known variant's key missing or mistyped: kept whole as a usage of another kind.
            ({"resource": 5, "version_constraint": None}, "Unknown"),
            ({"resource": "urn:kpar:a"}, "Unknown"),
            ({"future": {"nested": [1, 2.5, True, None, "s"]}, "n": -3, "big": 2**63 - 1, "low": -2**63}, "Unknown"),
        ]
        for usage, variant in cases:
            with self.subTest(usage=usage):
                kind, back = probe.usage_roundtrip(usage)
                self.assertEqual(kind, variant)
                expected = usage if variant != "Resource" else {
                    "resource": usage["resource"], "version_constraint": usage["version_constraint"]}
                self.assertEqual(back, expected)
                self.assertEqual(list(back), list(expected))

    def test_unconvertible_usages_list_every_variant(self):
        header = "failed to extract enum InterchangeProjectUsageG ('Resource | Directory | KparPath | Unknown')"
        cases = [
            ("urn:kpar:a", "TypeError: failed to extract field InterchangeProjectUsageG::Unknown.0, caused by "
                           "TypeError: a usage must be a dict, as `.project.json` requires"),
            ({1: "x"}, "TypeError: failed to extract field InterchangeProjectUsageG::Unknown.0, caused by "
                       "TypeError: a usage's keys must be strings, as JSON requires"),
            ({"x": (1, 2)}, "TypeError: failed to extract field InterchangeProjectUsageG::Unknown.0, caused by "
                            "TypeError: `<class 'tuple'>` cannot appear in a usage: expected a value JSON can hold"),
            # JSON holds neither NaN nor the infinities, nor integers beyond 64 signed bits.
            ({"x": float("nan")}, "TypeError: failed to extract field InterchangeProjectUsageG::Unknown.0, caused by "
                                  "ValueError: `NaN` is not valid JSON"),
            ({"x": [float("inf")]}, "TypeError: failed to extract field InterchangeProjectUsageG::Unknown.0, caused by "
                                    "ValueError: `inf` is not valid JSON"),
            ({"x": -float("inf")}, "TypeError: failed to extract field InterchangeProjectUsageG::Unknown.0, caused by "
                                   "ValueError: `-inf` is not valid JSON"),
            ({"x": 2**63}, "TypeError: failed to extract field InterchangeProjectUsageG::Unknown.0, caused by "
                           "OverflowError: "),  # Python's own text follows
            ({"x": {"y": {2: 3}}}, "TypeError: failed to extract field InterchangeProjectUsageG::Unknown.0, caused by "
                                   "TypeError: a usage's keys must be strings, as JSON requires"),
        ]
        for usage, unknown_line in cases:
            with self.subTest(usage=usage):
                with self.assertRaises(TypeError) as caught:
                    probe.usage_roundtrip(usage)
                lines = str(caught.exception).split("\n")
                self.assertEqual(lines[0], header)
                self.assertEqual([line.split(":")[0] for line in lines[1:]], [
                    "- variant Resource (Resource)", "- variant Directory (Directory)",
                    "- variant KparPath (KparPath)", "- variant Unknown (Unknown)"])
                unknown = "- variant Unknown (Unknown): " + unknown_line
                if unknown_line.endswith(": "):
                    self.assertTrue(lines[4].startswith(unknown), lines[4])
                else:
                    self.assertEqual(lines[4], unknown)

    def test_shapes_json_cannot_hold_are_value_errors(self):
        looped = []
        looped.append(looped)
        loop_in_dict = {}
        loop_in_dict["self"] = {"again": loop_in_dict}
        shared = []
        for _ in range(64):  # 2**64 leaves once written out
            shared = [shared, shared]
        depth = "a usage nested more than 125 levels deep cannot be read back from `.project.json`, which is " \
                "read to 127 levels"
        cases = [
            (nested(126), depth),
            (nested(10_000), depth),
            ({"resource": "urn:kpar:a", "version_constraint": None, "extra": nested(200)}, depth),
            ({"x": looped}, "a usage that contains itself cannot be written as JSON"),
            (looped, "a usage that contains itself cannot be written as JSON"),
            (loop_in_dict, "a usage that contains itself cannot be written as JSON"),
            ({"x": shared}, "a usage with more than 16777216 values cannot be read back from `.project.json`"),
        ]
        for usage, text in cases:
            with self.subTest(text=text):
                with self.assertRaises(ValueError) as caught:
                    probe.usage_roundtrip(usage)
                self.assertIs(type(caught.exception), ValueError)
                self.assertEqual(str(caught.exception), text)
        # Within a project's information the usage's own failure is the cause, as for any other.
        with self.assertRaises(TypeError) as caught:
            probe.model_roundtrip(info(usage=[looped]), meta())
        self.assertIs(type(caught.exception.__cause__), ValueError)

    def test_deepest_usage_the_project_file_can_hold_converts(self):
        kind, back = probe.usage_roundtrip(nested(125))
        self.assertEqual((kind, back), ("Unknown", nested(125)))
        twice = {"k": 1}
        self.assertEqual(probe.usage_roundtrip({"a": twice, "b": [twice, twice]})[1],
                         {"a": {"k": 1}, "b": [{"k": 1}, {"k": 1}]})

    def test_bad_usage_inside_information(self):
        with self.assertRaises(TypeError) as caught:
            probe.model_roundtrip(info(usage=[{"dir": "x", "publisher": "p", "name": "n"}, 3]), meta())
        self.assertEqual(str(caught.exception), "failed to extract field InterchangeProjectInfoG.usage")
        self.assertTrue(str(caught.exception.__cause__).startswith("failed to extract enum InterchangeProjectUsageG"))


if __name__ == "__main__":
    unittest.main()
