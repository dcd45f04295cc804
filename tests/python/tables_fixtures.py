"""Models for the tables tests: the view library `QuarveViews` and user views over it."""

import threading
import types

from _quarve import core
from _quarve.builder import ModelBuilder

LIBRARY_URL = "file:///QuarveViews.sysml"

# The kinds of listed views, as the engine numbers them.
TABLE, MATRIX, EDITABLE_MATRIX, HIERARCHICAL_TABLE, GENERAL = range(5)


class OwnFeaturesView(core.ViewUsage):
    """A view whose `features` are its own only, apart from its `inherited_features`."""

    @property
    def features(self):
        return self.owned_features


def assert_refused_for_nul(test, cases):
    """Each `(call, argument)` raises ValueError "embedded null byte" noting the argument."""
    for call, argument in cases:
        with test.subTest(argument=argument):
            with test.assertRaises(ValueError) as raised:
                call()
            test.assertEqual(str(raised.exception), "embedded null byte")
            test.assertEqual(raised.exception.__notes__, [f"while processing '{argument}'"])


def add_view_library(b, url=LIBRARY_URL, with_cell_view=True, with_hierarchical_column=True):
    """Adds the library's document and definitions to the builder `b`."""
    b.document(url, tier=core.DocumentTier.External)
    views = b.package("QuarveViews")
    tables = b.package("TableViewDefinitions", owner=views)
    lib = types.SimpleNamespace(url=url)
    lib.table_view = b.definition("TableView", cls=core.ViewDefinition, owner=tables)
    lib.hierarchical_table_view = b.definition("HierarchicalTableView", cls=core.ViewDefinition, owner=tables)
    b.specialize(lib.hierarchical_table_view, lib.table_view)
    lib.hierarchical_column = None
    if with_hierarchical_column:
        lib.hierarchical_column = b.usage("hierarchicalColumn", cls=core.ViewUsage, owner=lib.hierarchical_table_view)
    matrices = b.package("MatrixViewDefinitions", owner=views)
    lib.matrix_view = b.definition("MatrixView", cls=core.ViewDefinition, owner=matrices)
    lib.row_view = b.usage("rowView", cls=core.ViewUsage, owner=lib.matrix_view)
    lib.column_view = b.usage("columnView", cls=core.ViewUsage, owner=lib.matrix_view)
    lib.cell_view = b.usage("cellView", cls=core.ViewUsage, owner=lib.matrix_view) if with_cell_view else None
    lib.editable_matrix_view = b.definition("EditableMatrixView", cls=core.ViewDefinition, owner=matrices)
    b.specialize(lib.editable_matrix_view, lib.matrix_view)
    for attribute, name in (("connection_matrix_view", "ConnectionMatrixView"),
                            ("allocation_matrix_view", "AllocationMatrixView"),
                            ("requirement_matrix_view", "RequirementMatrixView")):
        definition = b.definition(name, cls=core.ViewDefinition, owner=matrices)
        b.specialize(definition, lib.editable_matrix_view)
        setattr(lib, attribute, definition)
    return lib


def view(b, name, owner, typed_by=None, located=True, cls=core.ViewUsage):
    """A view usage written in a source text (it has a syntax node) unless `located` is false."""
    usage = b.usage(name, cls=cls, owner=owner, typed_by=typed_by)
    if located:
        b.located(usage, (0, 0), (1, 0))
    return usage


VIRTUAL_TEST_NAMESPACE = "__quarve_virtual_test_namespace_"


def add_trial_support(b, with_derive=True, namespace_owner=None, namespace_cls=core.Package):
    """The library parts a cell-kind trial needs (the SysML metaclasses of links and the derivation
    metadata), and the virtual test namespace in the current document or in `namespace_owner`.
    Returns (metaclasses by name, derivation metadata definition, namespace)."""
    current = b._documents[-1] if b._documents else None
    b.document("file:///SysML.sysml", tier=core.DocumentTier.StandardLibrary)
    sysml = b.package("SysML")
    metaclasses = {name: b.definition(name, cls=core.Metaclass, owner=sysml)
                   for name in ("ConnectionUsage", "AllocationUsage", "PartUsage", "RequirementUsage",
                                 "RequirementDefinition")}
    derivations = b.package("RequirementDerivation")
    derivation = b.definition("Derivation", cls=core.MetadataDefinition, owner=derivations, short_name="derivation")
    b.definition("OriginalRequirement", cls=core.MetadataDefinition, owner=derivations, short_name="original")
    if with_derive:
        b.definition("DerivedRequirement", cls=core.MetadataDefinition, owner=derivations, short_name="derive")
    if current is not None:
        b._documents.append(b._documents.pop(b._documents.index(current)))
    namespace = b._place(namespace_cls(VIRTUAL_TEST_NAMESPACE), namespace_owner)
    return metaclasses, derivation, namespace


def run_on_small_stack(function, stack_bytes):
    """Runs `function` on a new thread whose stack holds `stack_bytes`, as an embedder's might."""
    previous = threading.stack_size(stack_bytes)
    try:
        thread = threading.Thread(target=function)
        thread.start()
        thread.join()
    finally:
        threading.stack_size(previous)
