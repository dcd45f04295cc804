"""Table columns: the library vocabularies, the legacy notation, chain checks and parameters, the
column compiler, chain execution and usage navigation."""

import types
import unittest

import _bridge_probe as probe
from _quarve import core
from _quarve.builder import ModelBuilder

from tables_fixtures import LIBRARY_URL, add_view_library, view

OWNER, SUBJECT, HERITAGE, DEFINITIONS, SPECIALIZATIONS, USAGE, NAMED_USAGE, REQ_CONSTRAINTS, USAGE_HTV, METADATA = \
    range(10)
FIRST, FAN, LIST = range(3)
CALCULATIONS = [
    ("Owner", OWNER, FIRST), ("Subject", SUBJECT, FIRST),
    ("HeritageList", HERITAGE, LIST), ("HeritageFan", HERITAGE, FAN), ("HeritageFirst", HERITAGE, FIRST),
    ("DefinitionsList", DEFINITIONS, LIST), ("DefinitionsFan", DEFINITIONS, FAN),
    ("DefinitionsFirst", DEFINITIONS, FIRST),
    ("SpecializationsList", SPECIALIZATIONS, LIST), ("SpecializationsFan", SPECIALIZATIONS, FAN),
    ("SpecializationsFirst", SPECIALIZATIONS, FIRST),
    ("UsageList", USAGE, LIST), ("UsageFan", USAGE, FAN), ("UsageFirst", USAGE, FIRST),
    ("NamedUsage", NAMED_USAGE, FIRST),
    ("RequirementConstraintsList", REQ_CONSTRAINTS, LIST), ("RequirementConstraintsFan", REQ_CONSTRAINTS, FAN),
    ("RequirementConstraintsFirst", REQ_CONSTRAINTS, FIRST),
    ("UsageHTV", USAGE_HTV, FIRST), ("MetadataUsageTag", METADATA, FIRST),
]
USAGE_KINDS = ["usage", "occurrenceUsage", "attributeUsage", "itemUsage", "partUsage", "portUsage",
               "connectionUsage", "actionUsage", "constraintUsage", "assertedConstraintUsage", "requirementUsage"]
COL_REPS = ["declaredName", "name", "declaredShortName", "shortName", "qualifiedName", "featureValue",
            "direction", "documentation", "specificDocumentation", "language"]
COLUMN_TYPES = ["declaredName", "name", "declaredShortName", "shortName", "qualifiedName", "reqId",
                "documentation", "owner", "heritage", "specificDocumentation", "attributeValue",
                "namedFeatureValue", "constraintLanguage"]
QUALIFIED_NAME, SHORT_NAME = 4, 3
DEBUG = 3
CHAIN_TARGET = "quarve_modeler_py::tables::chain_column"
LEGACY_TARGET = "quarve_modeler_py::tables::legacy_column::defs"


def enumeration(b, name, owner, members):
    definition = b.definition(name, cls=core.EnumerationDefinition, owner=owner)
    return definition, {m: b.usage(m, cls=core.EnumerationUsage, owner=definition) for m in members}


def add_column_library(b, navigation=True, content_view=True, column_types=COLUMN_TYPES):
    """The view library with what the column machinery reads: the anchor, the navigation
    calculations and enumerations, the representations and the legacy `ColumnType`."""
    lib = add_view_library(b)
    views = next(r for r in b._documents[-1].roots if r.name == "QuarveViews")
    tables = views.get_member("TableViewDefinitions")
    lib.column_views = b.usage("columnViews", cls=core.ViewUsage, owner=lib.table_view)
    b.specialize(lib.hierarchical_column, lib.column_views)
    lib.feature_to_render = b.usage("featureToRender", cls=core.AttributeUsage, owner=lib.column_views)
    lib.column_feature = b.usage("columnFeature", cls=core.Usage, owner=lib.column_views)
    _, lib.rep = enumeration(b, "Representation", tables, COL_REPS)
    if content_view:
        content = b.definition("ContentView", cls=core.ViewDefinition, owner=views)
        lib.base = b.usage("baseViewElement", cls=core.Usage, owner=content)
    lib.calc = {}
    if navigation:
        steps = b.package("NavigationSteps", owner=views)
        lib.calc = {name: b.definition(name, cls=core.Definition, owner=steps) for name, _, _ in CALCULATIONS}
        _, lib.kind = enumeration(b, "UsageKind", steps, USAGE_KINDS)
        _, lib.constraint_kind = enumeration(b, "RequirementConstraintKindQV", steps,
                                             ["required", "assumed", "either"])
        _, lib.name_type = enumeration(b, "NameType", steps, ["name", "shortName"])
    column_type, lib.ct = enumeration(b, "ColumnType", views, column_types)
    language = lib.ct.get("constraintLanguage")
    lib.constraint_type = {}
    if language is not None:
        _, lib.constraint_type = enumeration(b, "ConstraintType", language,
                                             ["plain", "assumed", "asserted", "required"])
    return lib


class Model:
    """A user package with table views over the column library."""

    def __init__(self, **library):
        b = self.b = ModelBuilder()
        self.lib = add_column_library(b, **library)
        b.document("file:///model.sysml")
        self.pkg = b.package("P")
        self._model = None

    @property
    def model(self):
        if self._model is None:
            self._model = self.b.build()
        return self._model

    def view(self, name="v", hierarchical=False):
        typed_by = self.lib.hierarchical_table_view if hierarchical else self.lib.table_view
        return view(self.b, name, owner=self.pkg, typed_by=typed_by)

    def column(self, owner, name, chain=None, **settings):
        column = self.b.usage(name, cls=core.ViewUsage, owner=owner)
        self.b.specialize(column, self.lib.column_views)
        if chain is not None:
            self.b.attribute(column, "columnFeature", chain)
        for setting, expression in settings.items():
            self.b.attribute(column, setting, expression)
        return column

    def call(self, name, *arguments):
        return self.b.invocation(*arguments, instantiated_type=self.lib.calc[name])

    def base(self):
        return self.b.reference(self.lib.base)

    def ref(self, owner, name, expression):
        """A named view-level ref: a feature of the view with a value."""
        return self.b.attribute(owner, name, expression)

    def member(self, member):
        return self.b.reference(member)

    def chain_feature(self, expression):
        """A free-standing `columnFeature` with the chain as its value."""
        holder = self.b.usage("holder", cls=core.ViewUsage, owner=self.pkg)
        return self.b.attribute(holder, "columnFeature", expression)

    def compile(self, view, use_vocabularies=True):
        (columns, notes), events = probe.columns("compile_column_chain", view, self.model, use_vocabularies)
        return columns, notes, events


def id_text(element):
    return str(element.element_id)


class VocabularyTest(unittest.TestCase):
    def test_full_library_maps_every_member_by_id(self):
        m = Model()
        vocabulary = probe.columns("read_chain_vocabulary", m.model)
        self.assertIs(vocabulary["base_view_element"], m.lib.base)
        self.assertEqual(len(vocabulary["calculations"]), 20)
        for name, family, form in CALCULATIONS:
            self.assertEqual(vocabulary["calculations"][id_text(m.lib.calc[name])], (family, form), name)
        self.assertEqual(vocabulary["usage_kinds"][id_text(m.lib.kind["portUsage"])], 5)
        self.assertEqual(vocabulary["requirement_constraint_kinds"][id_text(m.lib.constraint_kind["either"])], 2)
        self.assertEqual(vocabulary["name_types"][id_text(m.lib.name_type["shortName"])], 1)
        self.assertEqual(vocabulary["representations"][id_text(m.lib.rep["language"])], 9)
        self.assertEqual(len(vocabulary["representations"]), 10)

    def test_missing_anchor_gives_none_and_missing_steps_empty_maps(self):
        self.assertIsNone(probe.columns("read_chain_vocabulary", Model(content_view=False).model))
        vocabulary = probe.columns("read_chain_vocabulary", Model(navigation=False).model)
        for key in ("calculations", "usage_kinds", "requirement_constraint_kinds", "name_types"):
            self.assertEqual(vocabulary[key], {}, key)
        self.assertEqual(len(vocabulary["representations"]), 10)

    def test_legacy_vocabulary(self):
        m = Model()
        found, events = probe.columns("read_legacy_vocabulary", m.model, LIBRARY_URL)
        self.assertIs(found["feature_to_render"], m.lib.feature_to_render)
        self.assertEqual(found["column_types"][id_text(m.lib.ct["constraintLanguage"])], 12)
        self.assertEqual(found["constraint_types"][id_text(m.lib.constraint_type["asserted"])], 2)
        self.assertEqual(events, [])

        found, events = probe.columns("read_legacy_vocabulary", m.model, "file:///Other.sysml")
        self.assertIsNone(found)
        self.assertEqual(events, [(DEBUG, LEGACY_TARGET,
                                   f"ignoring a `QuarveViews::ColumnType` from {LIBRARY_URL}, which is not the "
                                   "QuarveViews document (file:///Other.sysml)")])
        found, _ = probe.columns("read_legacy_vocabulary", Model(column_types=[]).model, LIBRARY_URL)
        self.assertIsNone(found)


NOTE_TAIL = " instead. \"Migrate grid views\" rewrites this for you."


def legacy_note(member, replacement):
    return (f"`featureToRender = CT::{member}` is the pre-0.11 column notation. It still works, is deprecated, "
            f"and will not be supported in a future release \u2014 write {replacement}{NOTE_TAIL}")


class LegacyColumnChainTest(unittest.TestCase):
    def chain(self, column_type, **attributes):
        return probe.columns("legacy_column_chain", COLUMN_TYPES.index(column_type), attributes)

    def test_each_column_type(self):
        ellipsis = "\u2026"
        cases = [
            ("reqId", {}, [], 2, None, "`featureRepresentation = ColRep::declaredShortName`"),
            ("documentation", {}, [], 7, None, "`featureRepresentation = ColRep::documentation`"),
            ("owner", {}, [("Owner", OWNER, FIRST, None)], QUALIFIED_NAME, None,
             "`columnFeature = QV::Owner(baseViewElement)`"),
            ("heritage", {}, [("HeritageList", HERITAGE, LIST, -1)], 1, None,
             "`columnFeature = QV::HeritageList(baseViewElement, -1)`"),
            ("specificDocumentation", {}, [], 8, "", "`featureRepresentation = ColRep::specificDocumentation`"),
            ("specificDocumentation", {"documentationName": "Rationale"}, [], 8, "Rationale",
             "`featureRepresentation = ColRep::specificDocumentation`"),
            ("attributeValue", {"attributeName": "mass"}, [("NamedUsage", NAMED_USAGE, FIRST, ("mass", 0, 2, True))],
             5, None,
             f"`columnFeature = QV::NamedUsage(baseViewElement, \"{ellipsis}\", QV::NameType::name, "
             "QV::UsageKind::attributeUsage)`"),
            ("namedFeatureValue", {"featureName": "x"}, [("NamedUsage", NAMED_USAGE, FIRST, ("x", 0, 0, True))],
             5, None,
             f"`columnFeature = QV::NamedUsage(baseViewElement, \"{ellipsis}\", QV::NameType::name, "
             "QV::UsageKind::usage)`"),
            ("constraintLanguage", {"constraintName": "c", "constraintType": 2},
             [("NamedUsage", NAMED_USAGE, FIRST, ("c", 0, 8, True))], 9, "English",
             "`columnFeature = QV::NamedUsage(baseViewElement, \"c\", QV::NameType::name, "
             "QV::UsageKind::constraintUsage, true)`"),
            ("constraintLanguage", {"constraintName": "c", "constraintType": 0, "constraintLanguage": "OCL"},
             [("NamedUsage", NAMED_USAGE, FIRST, ("c", 0, 8, True))], 9, "OCL",
             "`columnFeature = QV::NamedUsage(baseViewElement, \"c\", QV::NameType::name, "
             "QV::UsageKind::constraintUsage)`"),
            ("constraintLanguage", {"constraintName": ""}, [("UsageFirst", USAGE, FIRST, (8, True))], 9, "English",
             "`columnFeature = QV::UsageFirst(baseViewElement, QV::UsageKind::constraintUsage)`"),
        ]
        for column_type, attributes, steps, representation, argument, replacement in cases:
            with self.subTest(column_type=column_type, attributes=attributes):
                chain = self.chain(column_type, **attributes)
                self.assertEqual(chain["steps"], steps)
                self.assertEqual(chain["representation"], representation)
                self.assertEqual(chain["representation_argument"], argument)
                self.assertEqual(chain["deprecation_note"], legacy_note(column_type, replacement))
                self.assertIsNone(chain["problem"])

    def test_missing_name_is_the_columns_problem(self):
        for column_type, attribute in (("attributeValue", "attributeName"), ("namedFeatureValue", "featureName")):
            for value in (None, ""):
                chain = self.chain(column_type, **{attribute: value})
                self.assertEqual(chain["steps"], [])
                self.assertEqual(chain["representation"], 5)
                self.assertEqual(chain["problem"], f"the `{column_type}` column type requires `{attribute}` to be "
                                                   "set to a non-empty string.")
                self.assertIn("\"\u2026\"", chain["deprecation_note"])


FAN_PLACEMENT = ("`{0}` fans rows out, so it must be the outermost call of a named view-level ref: declare one (e.g. "
                 "`myRef = {0}(\u2026);`), then bind the column with `:>> columnFeature = myRef` (or chain further "
                 "steps from `myRef`).")


class ChainStructureTest(unittest.TestCase):
    def read(self, m, expression):
        return probe.columns("read_column_chain", m.chain_feature(expression), m.model)

    def test_problems(self):
        m = Model()
        b = m.b
        v = m.view()
        other = b.usage("engine", owner=m.pkg)
        renamed = m.ref(v, "myRef", m.base())
        looping = b.usage("loop", cls=core.AttributeUsage, owner=v)
        b.value(looping, m.call("Owner", b.reference(looping)))
        unknown = b.definition("Custom", cls=core.Definition, owner=m.pkg)
        cases = [
            ("model element", b.reference(other),
             "`engine` cannot appear in a column's navigation chain: a chain is a function applied to each row, so it "
             "starts from `baseViewElement` \u2014 the element that survived expose + filter \u2014 or from a named "
             "view-level ref, never from an element of the model"),
            ("literal", b.literal(3),
             "a column's navigation chain may only contain calls to the QuarveViews calculations and references to "
             "named view-level refs, starting from `baseViewElement`"),
            ("rename", b.reference(renamed),
             "`myRef` only renames `baseViewElement`. Reference `baseViewElement` directly instead."),
            ("self reference", b.reference(looping), "`loop` refers to itself through its navigation chain"),
            ("two inputs", m.call("Owner", m.base(), m.base()),
             "`Owner` is given more than one navigation input; a step takes exactly one, and its remaining arguments "
             "must be literals or enumeration references"),
            ("no input", m.call("Owner", b.literal(1)),
             "`Owner` is given no navigation input; a step's input is either `baseViewElement`, a named view-level "
             "ref, or another step's call"),
            ("unresolved", b.invocation(m.base()),
             "a column's navigation chain contains a call that does not resolve to a QuarveViews calculation"),
            ("unknown calculation", b.invocation(m.base(), instantiated_type=unknown),
             "`Custom` is not a QuarveViews chain calculation supported by this version of Quarve; a column's "
             "navigation chain may only call the concrete navigation calculations defined in QuarveViews"),
            ("bare fan", m.call("HeritageFan", m.base()), FAN_PLACEMENT.format("HeritageFan")),
            ("list mid-chain", m.call("Owner", m.call("HeritageList", m.base())),
             "`HeritageList` can only be the final step of a column's chain. To keep navigating per element, use the "
             "family's `Fan` variant through a named ref."),
            ("UsageHTV after a step", m.call("UsageHTV", m.call("Owner", m.base())),
             "`UsageHTV` reads which usage the hierarchy reached the row through, so it must be applied directly to "
             "`baseViewElement` \u2014 it cannot navigate from another step's result."),
        ]
        for label, expression, message in cases:
            with self.subTest(label):
                self.assertEqual(self.read(m, expression), ("problem", message))

    def test_accepted_chains(self):
        m = Model()
        v = m.view()
        fan_ref = m.ref(v, "parents", m.call("HeritageFan", m.base()))
        status, chain = self.read(m, m.call("Owner", m.b.reference(fan_ref)))
        self.assertEqual(status, "ok")
        self.assertIs(chain["anchor"], m.lib.base)
        self.assertEqual([(c["name"], c["form"]) for c in chain["calls"]], [("HeritageFan", FAN), ("Owner", FIRST)])
        self.assertIs(chain["calls"][0]["ref"], fan_ref)
        self.assertIsNone(chain["calls"][1]["ref"])

        self.assertEqual(self.read(m, m.base())[1]["calls"], [])
        status, chain = self.read(m, m.call("UsageHTV", m.base()))
        self.assertEqual((status, len(chain["calls"])), ("ok", 1))
        # A feature without a value: no calls, anchored at `baseViewElement`.
        bare = m.b.usage("columnFeature", cls=core.Usage, owner=m.pkg)
        status, chain = probe.columns("read_column_chain", bare, m.model)
        self.assertEqual((status, chain["calls"]), ("ok", []))
        self.assertIs(chain["anchor"], m.lib.base)

    def test_nesting_limit(self):
        m = Model()

        def nested(count):
            expression = m.base()
            for _ in range(count):
                expression = m.call("Owner", expression)
            return expression

        status, chain = self.read(m, nested(64))
        self.assertEqual((status, len(chain["calls"])), ("ok", 64))
        self.assertEqual(self.read(m, nested(65)), (
            "problem", "this column's navigation chain nests more than 64 steps deep; real chains are a handful of "
                       "steps, so look for a generated or accidentally repeated expression"))
        # A named ref on the way counts as one more level.
        v = m.view()
        ref = m.ref(v, "r", nested(63))
        self.assertEqual(self.read(m, m.b.reference(ref))[0], "ok")
        ref = m.ref(v, "s", nested(64))
        self.assertEqual(self.read(m, m.b.reference(ref))[0], "problem")

    def test_display_names(self):
        m = Model()
        b = m.b
        short_only = b.definition(None, owner=m.pkg, short_name="S")
        anonymous = core.PartUsage()
        self.assertEqual(probe.columns("element_display_name", short_only), "S")
        self.assertEqual(probe.columns("element_display_name", anonymous), "<anonymous>")
        self.assertEqual(probe.columns("element_display_name", b.usage("u", owner=m.pkg)), "u")
        self.assertEqual(probe.columns("calculation_display_name", b.invocation()), "<unresolved step>")
        self.assertEqual(probe.columns("calculation_display_name", m.call("Owner")), "Owner")


class ArityTest(unittest.TestCase):
    def test_parameters_and_messages(self):
        m = Model()
        b = m.b
        lib = m.lib
        kind, name_type, rck = lib.kind, lib.name_type, lib.constraint_kind
        minus = b.operator(core.Operator.Minus, b.literal(2))
        cases = [
            ("HeritageList", [b.operator(core.Operator.Minus, b.literal(1))], ("ok", [("HeritageList", 2, 2, -1)])),
            ("HeritageList", [], ("ok", [("HeritageList", 2, 2, -1)])),
            ("HeritageFirst", [], ("ok", [("HeritageFirst", 2, 0, 1)])),
            ("HeritageFirst", [b.literal(2)],
             ("problem", "`HeritageFirst` takes no parameters (`depth` is bound to `1`), but is given 1 parameters")),
            ("HeritageList", [b.literal(0)], ("problem", "`HeritageList`'s `depth` must be -1 (unbounded) or a "
                                                         "positive number of levels, not 0")),
            ("HeritageList", [minus], ("problem", "`HeritageList`'s `depth` must be -1 (unbounded) or a positive "
                                                  "number of levels, not -2")),
            ("HeritageList", [b.literal(1.5)], ("problem", "`HeritageList`'s `depth` must be an integer literal")),
            ("UsageFirst", [], ("ok", [("UsageFirst", USAGE, FIRST, (0, False))])),
            ("UsageList", [m.member(kind["portUsage"]), b.literal(True)], ("ok", [("UsageList", USAGE, LIST,
                                                                                   (5, True))])),
            ("UsageFirst", [b.literal(1), b.literal(2), b.literal(3)],
             ("problem", "`UsageFirst` takes at most a `kind` and an `includeSubtypes` parameter, but is given 3 "
                         "parameters")),
            ("UsageFirst", [m.member(name_type["name"])],
             ("problem", "`UsageFirst`'s `kind` must be a `UsageKind` member reference (e.g. `UsageKind::portUsage`)")),
            ("UsageFirst", [m.member(kind["usage"]), b.literal(1)],
             ("problem", "`UsageFirst`'s `includeSubtypes` must be a boolean literal (`true` or `false`)")),
            ("NamedUsage", [], ("problem", "`NamedUsage` requires a `name` parameter")),
            ("NamedUsage", [b.literal("")],
             ("problem", "`NamedUsage`'s `name` must not be empty \u2014 no feature is named \"\"")),
            ("NamedUsage", [b.literal("mass")],
             ("problem", "`NamedUsage` requires a `nameType` parameter after `name` (`NameType::name` or "
                         "`NameType::shortName`)")),
            ("NamedUsage", [b.literal(3), b.literal(1)], ("problem", "`NamedUsage`'s `name` must be a string literal")),
            ("NamedUsage", [b.literal("m"), m.member(kind["usage"])],
             ("problem", "`NamedUsage`'s `nameType` must be a `NameType` member reference (e.g. "
                         "`NameType::shortName`)")),
            ("NamedUsage", [b.literal("m"), m.member(name_type["shortName"]), m.member(kind["partUsage"])],
             ("ok", [("NamedUsage", NAMED_USAGE, FIRST, ("m", 1, 4, False))])),
            ("NamedUsage", [b.literal("m")] + [b.literal(1)] * 4,
             ("problem", "`NamedUsage` takes a `name`, a `nameType`, at most a `kind` and at most an "
                         "`includeSubtypes` parameter, but is given 5 parameters")),
            ("RequirementConstraintsFirst", [], ("ok", [("RequirementConstraintsFirst", REQ_CONSTRAINTS, FIRST, 2)])),
            ("RequirementConstraintsList", [m.member(rck["assumed"])],
             ("ok", [("RequirementConstraintsList", REQ_CONSTRAINTS, LIST, 1)])),
            ("RequirementConstraintsList", [m.member(kind["usage"])],
             ("problem", "`RequirementConstraintsList`'s `kind` must be a `RequirementConstraintKindQV` member "
                         "reference (e.g. `RequirementConstraintKindQV::assumed`)")),
            ("MetadataUsageTag", [b.literal(""), m.member(name_type["name"])],
             ("problem", "`MetadataUsageTag`'s `name` must not be empty \u2014 no metadata definition is named "
                         "\"\"")),
            ("MetadataUsageTag", [b.literal("derive"), m.member(name_type["shortName"])],
             ("ok", [("MetadataUsageTag", METADATA, FIRST, ("derive", 1))])),
            ("MetadataUsageTag", [b.literal("a"), b.literal("b"), b.literal("c")],
             ("problem", "`MetadataUsageTag` takes a `name` and a `nameType` parameter, but is given 3 parameters")),
            ("Owner", [b.literal(1)], ("problem", "`Owner` takes no parameters, but is given 1 parameters")),
        ]
        for calculation, parameters, expected in cases:
            with self.subTest(calculation=calculation, n=len(parameters)):
                feature = m.chain_feature(m.call(calculation, m.base(), *parameters))
                self.assertEqual(probe.columns("chain_steps", feature, m.model), expected)
