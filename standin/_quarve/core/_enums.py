"""Enumerations handed out by the model; callers compare members by identity."""

import enum


class NameID(enum.Enum):
    Regular = 0
    Short = 1


class FeatureDirectionKind(enum.Enum):
    In = 0
    Inout = 1
    Out = 2


class RequirementConstraintKind(enum.Enum):
    Assumption = 0
    Requirement = 1


class DiagnosticSeverity(enum.Enum):
    Error = 1
    Warning = 2
    Information = 3
    Hint = 4


class DocumentTier(enum.Enum):
    StandardLibrary = 0
    External = 1
    Project = 2


Operator = enum.Enum(
    "Operator",
    [
        "If", "NullCoalescing", "Implies", "LogicalOr", "Or", "Xor", "LogicalAnd", "And",
        "Equals", "Same", "NotEquals", "NotSame", "IsType", "HasType", "At", "AtAt", "As",
        "Meta", "Less", "LessEqual", "Greater", "GreaterEqual", "Range", "Plus", "Minus",
        "Multiply", "Divide", "Modulo", "ExponentStar", "ExponentCaret", "Conjugation", "Not",
        "All", "Quantity", "Comma", "Dot", "Collect", "Index", "Select",
    ],
    module=__name__,
)


class BuildState(enum.Enum):
    Changed = 0
    Parsed = 1
    Validated = 2


class ValidationTiming(enum.Enum):
    Manual = 0
    Automatic = 1


class TreeDrawing(enum.Enum):
    Ascii = 0
    Unicode = 1
