"""Table columns: the library vocabularies, the legacy notation, chain checks and parameters, the
column compiler, chain execution and usage navigation."""

import types
import unittest

import _bridge_probe as probe
from _quarve import core
from _quarve.builder import ModelBuilder

from tables_fixtures import LIBRARY_URL, OwnFeaturesView, add_view_library, view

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

    def column(self, owner, name, chain=None, cls=core.ViewUsage, **settings):
        column = self.b.usage(name, cls=cls, owner=owner)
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


class BrokenHeritageView(OwnFeaturesView):
    """A view whose heritage cannot be read once `broken` is set; listing its (own) features does
    not read it."""

    broken = False

    @property
    def heritage(self):
        if self.broken:
            raise RuntimeError("heritage unreadable")
        return self._heritage

    @heritage.setter
    def heritage(self, value):
        self._heritage = value


def column_named(columns, name):
    return next(c for c in columns if c["name"] == name)


class CompileColumnsTest(unittest.TestCase):
    def test_view_without_columns(self):
        m = Model()
        self.assertEqual(m.compile(m.view())[:2], ([], []))
        # The hierarchy test is still made, so its failure still fails the call.
        broken = view(m.b, "broken", owner=m.pkg, typed_by=m.lib.table_view, cls=BrokenHeritageView)
        broken.broken = True
        with self.assertRaisesRegex(RuntimeError, "heritage unreadable"):
            m.compile(broken)

    def test_chains_problems_and_notes(self):
        m = Model()
        v = m.view()
        m.column(v, "owner", m.call("Owner", m.base()))
        # Its features are its own only, so it does not inherit the library's `columnFeature`.
        m.column(v, "missing", cls=OwnFeaturesView)
        m.column(v, "bad", m.call("Owner", m.call("HeritageList", m.base())))
        m.column(v, "itself", m.base())
        no_value = m.column(v, "bare")
        m.b.usage("columnFeature", cls=core.Usage, owner=no_value)
        columns, notes, _ = m.compile(v)
        self.assertEqual([c["name"] for c in columns], ["owner", "missing", "bad", "itself", "bare"])
        owner = columns[0]
        self.assertEqual(owner["steps"], [("Owner", OWNER, FIRST, None)])
        self.assertIsNone(owner["problem"])
        self.assertEqual(owner["column_id"], id_text(owner["element"]))
        self.assertEqual((owner["representation"], owner["width"], owner["is_legacy"]), (QUALIFIED_NAME, 150, False))
        missing = "this column declares no `columnFeature`; it cannot be resolved to a navigation chain"
        self.assertEqual(columns[1]["problem"], missing)
        self.assertEqual(columns[2]["steps"], [])
        for index in (3, 4):
            self.assertEqual((columns[index]["steps"], columns[index]["problem"]), ([], None))
        self.assertEqual(notes, [f"Column `missing`: {missing}",
                                 "Column `bad`: `HeritageList` can only be the final step of a column's chain. To "
                                 "keep navigating per element, use the family's `Fan` variant through a named ref."])

    def test_without_vocabularies_columns_show_the_row(self):
        m = Model()
        v = m.view()
        m.column(v, "c")
        columns, notes, _ = m.compile(v, use_vocabularies=False)
        self.assertEqual((columns[0]["steps"], columns[0]["problem"], columns[0]["representation"], notes),
                         ([], None, QUALIFIED_NAME, []))

    def test_legacy_column_wins_over_column_feature(self):
        m = Model()
        b = m.b
        v = m.view()
        legacy = m.column(v, "legacy", m.call("Owner", m.base()), defaultValue=b.literal("-"),
                          notApplicableValue=b.literal("n/a"))
        b.attribute(legacy, "featureToRender", m.member(m.lib.ct["heritage"]))
        missing = m.column(v, "missing")
        b.attribute(missing, "featureToRender", m.member(m.lib.ct["attributeValue"]))
        columns, notes, _ = m.compile(v)
        first = columns[0]
        self.assertTrue(first["is_legacy"])
        self.assertEqual(first["steps"], [("HeritageList", HERITAGE, LIST, -1)])
        self.assertEqual((first["fan_step_count"], first["representation"]), (0, 1))
        self.assertEqual((first["default_value"], first["not_applicable_value"]), ("-", "-"))
        self.assertEqual(first["deprecation_note"],
                         legacy_note("heritage", "`columnFeature = QV::HeritageList(baseViewElement, -1)`"))
        self.assertEqual(notes, ["Column `missing`: the `attributeValue` column type requires `attributeName` to be "
                                 "set to a non-empty string."])

    def test_library_default_binding_is_not_legacy(self):
        m = Model()
        b = m.b
        b.value(m.lib.feature_to_render, m.member(m.lib.ct["owner"]), default=True)
        v = m.view()
        m.column(v, "c", m.call("Owner", m.base()))
        columns, _, _ = m.compile(v)
        self.assertFalse(columns[0]["is_legacy"])

    def test_fan_outs_must_form_one_chain(self):
        m = Model()
        v = m.view()
        parents = m.ref(v, "parents", m.call("HeritageFan", m.base()))
        kinds = m.ref(v, "kinds", m.call("DefinitionsFan", m.base()))
        deeper = m.ref(v, "deeper", m.call("UsageFan", m.b.reference(parents)))
        m.column(v, "a", m.b.reference(parents))
        m.column(v, "b", m.call("Owner", m.b.reference(deeper)))
        columns, notes, _ = m.compile(v)
        self.assertEqual([c["fan_step_count"] for c in columns], [1, 2])
        self.assertEqual(notes, [])

        m.column(v, "c", m.b.reference(kinds))
        with self.assertRaises(Exception) as raised:
            m.compile(v)
        self.assertEqual(str(raised.exception),
                         "`parents` and `kinds` fan out in parallel, but a table's fan-outs must form a single chain. "
                         "Reuse `parents` for both columns, or chain `kinds` through it.")

    def test_tree_column_and_usage_htv(self):
        m = Model()
        hierarchical = m.view("h", hierarchical=True)
        parents = m.ref(hierarchical, "parents", m.call("HeritageFan", m.base()))
        m.column(hierarchical, "plain", m.call("UsageHTV", m.base()))
        tree = m.column(hierarchical, "tree", m.b.reference(parents))
        m.b.specialize(tree, m.lib.hierarchical_column)
        columns, notes, _ = m.compile(hierarchical)
        self.assertEqual([c["name"] for c in columns], ["tree", "plain"])
        self.assertTrue(columns[0]["is_tree_column"])
        tree_problem = ("the tree column (`hierarchicalColumn`) cannot contain a `Fan` step. Fan-out is only "
                        "supported in regular columns.")
        self.assertEqual((columns[0]["problem"], columns[0]["steps"], columns[0]["fan_step_count"]),
                         (tree_problem, [], 0))
        self.assertEqual(columns[1]["steps"], [("UsageHTV", USAGE_HTV, FIRST, None)])
        self.assertEqual(notes, [f"Column `tree`: {tree_problem}"])

        flat = m.view("f")
        m.column(flat, "plain", m.call("UsageHTV", m.base()))
        columns, notes, _ = m.compile(flat)
        htv_problem = ("`UsageHTV` is only available in a `HierarchicalTableView` \u2014 it names the usage the "
                       "hierarchy reached the row through, and this view has no hierarchy.")
        self.assertEqual((columns[0]["problem"], notes), (htv_problem, [f"Column `plain`: {htv_problem}"]))

    def test_representation(self):
        m = Model()
        b = m.b
        v = m.view()
        bound = m.column(v, "bound", m.base())
        b.attribute(bound, "featureRepresentation", m.member(m.lib.rep["shortName"]))
        subset = m.column(v, "subset", m.base())
        attribute = b.usage("featureRepresentation", cls=core.AttributeUsage, owner=subset)
        b.specialize(attribute, m.lib.rep["shortName"])
        unknown = m.column(v, "unknown", m.base())
        b.attribute(unknown, "featureRepresentation", m.member(m.lib.kind["usage"]))
        language = m.column(v, "language", m.base(), languageName=b.literal("OCL"))
        b.attribute(language, "featureRepresentation", m.member(m.lib.rep["language"]))
        defaulted = m.column(v, "defaulted", m.base())
        b.value(b.usage("featureRepresentation", cls=core.AttributeUsage, owner=defaulted),
                m.member(m.lib.rep["name"]), default=True)
        columns, _, events = m.compile(v)
        self.assertEqual(column_named(columns, "bound")["representation"], SHORT_NAME)
        self.assertEqual(column_named(columns, "bound")["deprecation_note"],
                         "`featureRepresentation = ColRep::shortName` will be deprecated \u2014 use subsetting "
                         "instead: `featureRepresentation :> ColRep::shortName`.")
        self.assertEqual((column_named(columns, "subset")["representation"],
                          column_named(columns, "subset")["deprecation_note"]), (SHORT_NAME, None))
        self.assertEqual(column_named(columns, "unknown")["representation"], QUALIFIED_NAME)
        self.assertEqual((column_named(columns, "language")["representation"],
                          column_named(columns, "language")["representation_argument"]), (9, "OCL"))
        self.assertEqual((column_named(columns, "defaulted")["representation"],
                          column_named(columns, "defaulted")["deprecation_note"]), (1, None))
        fallback = (DEBUG, CHAIN_TARGET, "`featureRepresentation` names no `ColRep` member; using the default")
        self.assertEqual(events, [fallback])
        self.assertEqual(probe.columns("representation_deprecation_note", None),
                         "`featureRepresentation = ColRep::<member>` will be deprecated \u2014 use subsetting "
                         "instead: `featureRepresentation :> ColRep::<member>`.")

    def test_width_and_texts(self):
        m = Model()
        b = m.b
        v = m.view()
        cases = [("zero", b.literal(0), 150), ("negative", b.operator(core.Operator.Minus, b.literal(4)), 150),
                 ("fraction", b.literal(2.9), 2), ("half", b.literal(0.5), 0), ("huge", b.literal(3000000000), 150),
                 ("plain", b.literal(240), 240), ("text", b.literal("wide"), 150)]
        for name, expression, _ in cases:
            m.column(v, name, m.base(), columnWidth=expression)
        m.column(v, "texts", m.base(), defaultValue=b.literal("d"), notApplicableValue=b.literal("n"),
                 columnFilter=b.literal("f"))
        columns, _, _ = m.compile(v)
        for name, _, width in cases:
            self.assertEqual(column_named(columns, name)["width"], width, name)
        texts = column_named(columns, "texts")
        self.assertEqual((texts["default_value"], texts["not_applicable_value"], texts["column_filter"]),
                         ("d", "n", "f"))

    def test_user_tree_column_replaces_the_librarys(self):
        m = Model()
        h = m.view("h", hierarchical=True)
        self.assertEqual([n for n, _ in probe.columns("collect_column_views", h, m.model)], ["hierarchicalColumn"])
        tree = m.column(h, "tree")
        m.b.specialize(tree, m.lib.hierarchical_column)
        m.column(h, "")
        self.assertEqual([n for n, _ in probe.columns("collect_column_views", h, m.model)], ["tree"])

    def test_applicability(self):
        m = Model()
        v = m.view()
        m.column(v, "subject", m.call("Subject", m.base()))
        m.column(v, "owner", m.call("Owner", m.base()))
        part = m.b.usage("p", owner=m.pkg)
        requirement = m.b.definition("R", cls=core.RequirementDefinition, owner=m.pkg)
        check = probe.columns
        self.assertEqual(check("check_column_applicability", v, m.model, [part]),
                         ["Column `subject`: `Subject` is not applicable for any row."])
        # A requirement without subject gives no values, which still counts as applicable.
        self.assertEqual(check("check_column_applicability", v, m.model, [part, requirement]), [])
        self.assertEqual(check("check_column_applicability", v, m.model, []), [])


class InheritingDefinition(core.PartDefinition):
    """A definition whose `usages` list inherited usages before its own."""

    inherited = ()

    @property
    def usages(self):
        return core.LazyIterator(lambda: list(self.inherited) + list(super(InheritingDefinition, self).usages))


class ExecutionTest(unittest.TestCase):
    def setUp(self):
        b = self.b = ModelBuilder()
        b.document("file:///model.sysml")
        self.pkg = b.package("P")

    def run_chain(self, element, *steps):
        return probe.columns("execute_chain", element, list(steps))

    def test_empty_and_single_steps(self):
        part = self.b.usage("p", owner=self.pkg)
        [outcome] = self.run_chain(part)
        self.assertEqual((outcome["result"], outcome["input"], outcome["complete"], outcome["path"]),
                         (("values", [part], False), None, True, []))
        [outcome] = self.run_chain(self.pkg, ("Owner", OWNER, FIRST, None))
        self.assertEqual((outcome["result"], outcome["complete"]), (("values", [], False), True))
        self.assertIs(outcome["input"], self.pkg)

    def test_not_applicable_completes_only_as_last_step(self):
        part = self.b.usage("p", owner=self.pkg)
        owner, subject = ("Owner", OWNER, FIRST, None), ("Subject", SUBJECT, FIRST, None)
        [outcome] = self.run_chain(part, owner, subject)
        self.assertEqual(outcome["result"], ("not_applicable", "Subject", "Package", "P"))
        self.assertTrue(outcome["complete"])
        [outcome] = self.run_chain(part, owner, subject, owner)
        self.assertFalse(outcome["complete"])
        [outcome] = self.run_chain(part, ("UsageHTV", USAGE_HTV, FIRST, None))
        self.assertEqual(outcome["result"][0], "not_applicable")

    def test_truncation_fan_out_and_owned_elsewhere(self):
        b = self.b
        car = b.definition("Car", owner=self.pkg)
        wheels = [b.usage(f"w{i}", owner=car) for i in range(3)]
        for wheel in wheels[:2]:
            b.usage("hub", owner=wheel)
        usage_first = ("UsageFirst", USAGE, FIRST, (0, False))
        usage_fan = ("UsageFan", USAGE, FAN, (0, False))
        owner = ("Owner", OWNER, FIRST, None)
        [outcome] = self.run_chain(car, usage_first, usage_fan)
        self.assertEqual(outcome["result"][2], True)
        self.assertEqual(outcome["path"][0].name, "hub")

        outcomes = self.run_chain(car, usage_fan, owner)
        self.assertEqual([o["path"] for o in outcomes], [[w] for w in wheels])
        self.assertEqual([o["result"] for o in outcomes], [("values", [car], False)] * 3)

        lone = b.definition("Lone", owner=self.pkg)
        [outcome] = self.run_chain(lone, usage_fan, owner)
        self.assertEqual((outcome["result"], outcome["complete"], outcome["path"]), (("values", [], False), False, []))

        # A usage that the definition inherits is owned elsewhere.
        inherited = b.usage("inherited", owner=lone)
        derived = b.definition("Derived", cls=InheritingDefinition, owner=self.pkg)
        derived.inherited = [inherited]
        b.usage("own", owner=derived)
        outcomes = self.run_chain(derived, usage_fan, owner)
        self.assertEqual([o["owned_elsewhere"] for o in outcomes], [True, False])

    def test_list_mid_chain_is_an_internal_error(self):
        with self.assertRaises(Exception) as raised:
            self.run_chain(self.b.definition("D", owner=self.pkg), ("HeritageList", HERITAGE, LIST, -1),
                           ("Owner", OWNER, FIRST, None))
        self.assertIn("a List step was executed mid-chain; please contact support", str(raised.exception))

    def test_subject_definitions_and_metadata(self):
        b = self.b
        requirement = b.definition("R", cls=core.RequirementDefinition, owner=self.pkg)
        step = ("Subject", SUBJECT, FIRST, None)
        self.assertEqual(probe.columns("execute_navigation_step", requirement, step), ("values", [], False))
        subject = b.usage("s", owner=requirement)
        requirement.subject_parameter = subject
        self.assertEqual(probe.columns("execute_navigation_step", requirement, step), ("values", [subject], False))

        kind = b.definition("Kind", owner=self.pkg)
        typed = b.usage("typed", owner=self.pkg, typed_by=kind)
        b.specialize(typed, b.definition("Implied", owner=self.pkg), core.FeatureTyping, implied=True)
        self.assertEqual(probe.columns("execute_navigation_step", typed, ("DefinitionsList", DEFINITIONS, LIST, None)),
                         ("values", [kind], False))
        self.assertEqual(probe.columns("execute_navigation_step", kind, ("DefinitionsList", DEFINITIONS, LIST, None))[0],
                         "not_applicable")

        derive = b.definition("Derive", cls=core.MetadataDefinition, owner=self.pkg, short_name="derive")
        tagged = b.usage("tagged", owner=self.pkg)
        tag = b.usage(None, cls=core.MetadataUsage, owner=tagged, typed_by=derive)
        b.usage("untyped", cls=core.MetadataUsage, owner=tagged)
        by_short = ("MetadataUsageTag", METADATA, FIRST, ("derive", 1))
        by_name = ("MetadataUsageTag", METADATA, FIRST, ("derive", 0))
        self.assertEqual(probe.columns("execute_navigation_step", tagged, by_short), ("values", [tag], False))
        self.assertEqual(probe.columns("execute_navigation_step", tagged, by_name), ("values", [], False))


class NavigationTest(unittest.TestCase):
    def setUp(self):
        b = self.b = ModelBuilder()
        b.document("file:///lib.sysml", tier=core.DocumentTier.StandardLibrary)
        self.library_pkg = b.package("Lib")
        b.document("file:///model.sysml")
        self.pkg = b.package("P")

    def test_usage_kinds_names_and_library_usages(self):
        b = self.b
        car = b.definition("Car", owner=self.pkg)
        part = b.usage("engine", owner=car, short_name="e")
        view_usage = b.usage("look", cls=core.ViewUsage, owner=car)
        attribute = b.usage("mass", cls=core.AttributeUsage, owner=car)
        library_usage = b.usage("fromLib", owner=self.library_pkg)
        car.children.add(core.FeatureMembership(), library_usage)
        library_usage.owner = self.library_pkg

        def usages(*arguments):
            return probe.columns("navigate_usages", car, *arguments)

        self.assertEqual(usages(0, False), [part, view_usage, attribute])
        self.assertEqual(usages(4, False), [part])
        self.assertEqual(usages(4, True), [part, view_usage])
        self.assertEqual(usages(2, True), [attribute])
        self.assertEqual(usages(0, False, "e", 1), [part])
        self.assertEqual(usages(0, False, "mass", 1), [])
        self.assertEqual(usages(0, False, "mass", 0), [attribute])
        self.assertEqual(probe.columns("navigate_usages", self.pkg, 0, False), "not applicable")

    def test_requirement_constraints(self):
        requirement = self.b.usage("r", cls=core.RequirementUsage, owner=self.pkg)
        kind = core.RequirementConstraintKind
        assumed = core.ConstraintUsage("a")
        required = core.ConstraintUsage("q")
        requirement.children.add(core.RequirementConstraintMembership(kind.Assumption), assumed)
        requirement.children.add(core.RequirementConstraintMembership(kind.Requirement), required)
        requirement.children.add(core.RequirementConstraintMembership(kind.Requirement),
                                 core.AssertConstraintUsage("asserted"))
        requirement.children.add(core.RequirementConstraintMembership(kind.Requirement), core.RequirementUsage("n"))
        requirement.children.add(core.FeatureMembership(), core.ConstraintUsage("plain"))

        def constraints(element, which):
            return probe.columns("navigate_requirement_constraints", element, which)

        self.assertEqual(constraints(requirement, 2), [assumed, required])
        self.assertEqual(constraints(requirement, 1), [assumed])
        self.assertEqual(constraints(requirement, 0), [required])
        self.assertEqual(constraints(self.b.definition("D", owner=self.pkg), 2), "not applicable")

    def test_heritage_levels(self):
        b = self.b
        base = b.definition("Base", owner=self.pkg)
        middle = b.definition("Middle", owner=self.pkg)
        other = b.definition("Other", owner=self.pkg)
        leaf = b.usage("leaf", owner=self.pkg, typed_by=middle)
        b.specialize(leaf, other, core.ReferenceSubsetting)
        b.specialize(leaf, b.definition("Hidden", owner=self.pkg), implied=True)
        b.specialize(middle, base)
        b.specialize(other, base)
        b.specialize(base, middle)
        self.assertEqual(probe.columns("navigate_heritage", leaf, 1), [middle, other])
        self.assertEqual(probe.columns("navigate_heritage", leaf, -1), [middle, other, base])
        self.assertEqual(probe.columns("navigate_heritage", base, -1), [middle])
        self.assertEqual(probe.columns("navigate_heritage", b.reference(leaf), -1), [])
        self.assertEqual(probe.columns("navigate_heritage", core.Relationship(), -1), "not applicable")
