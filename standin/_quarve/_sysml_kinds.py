"""Which stand-in class each keyword of the `.sysml` subset declares."""

from . import core

DEFINITION_CLASSES = {
    "part": core.PartDefinition,
    "attribute": core.AttributeDefinition,
    "item": core.ItemDefinition,
    "port": core.PortDefinition,
    "action": core.ActionDefinition,
    "constraint": core.ConstraintDefinition,
    "requirement": core.RequirementDefinition,
    "view": core.ViewDefinition,
    "enum": core.EnumerationDefinition,
    "metadata": core.MetadataDefinition,
    "calc": core.CalculationDefinition,
    "connection": core.ConnectionDefinition,
    "interface": core.InterfaceDefinition,
    "flow": core.FlowDefinition,
    "allocation": core.AllocationDefinition,
}

USAGE_CLASSES = {
    "part": core.PartUsage,
    "attribute": core.AttributeUsage,
    "item": core.ItemUsage,
    "port": core.PortUsage,
    "action": core.ActionUsage,
    "constraint": core.ConstraintUsage,
    "requirement": core.RequirementUsage,
    "view": core.ViewUsage,
    "enum": core.EnumerationUsage,
    "metadata": core.MetadataUsage,
    "calc": core.CalculationUsage,
    "connection": core.ConnectionUsage,
    "interface": core.InterfaceUsage,
    "flow": core.FlowUsage,
    "allocation": core.AllocationUsage,
    "ref": core.Usage,
}

# The keyword that joins the two ends of each connector kind (`connect a to b`, ...).
CONNECTOR_KEYWORDS = {"connection": "connect", "interface": "connect", "allocation": "allocate", "flow": "from"}

DIRECTIONS = {
    "in": core.FeatureDirectionKind.In,
    "out": core.FeatureDirectionKind.Out,
    "inout": core.FeatureDirectionKind.Inout,
}

# Read and accepted, but the stand-in keeps no visibility.
VISIBILITIES = ("public", "private", "protected")
