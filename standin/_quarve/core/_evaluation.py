"""A small expression evaluator: literals, references, tuples, unary minus, `and`, `or`,
`not`, `==` and type tests. Anything else yields no value and a fatal report, never a guess."""

from ._collections import ContainerView
from ._element import Element
from ._enums import DiagnosticSeverity, Operator
from ._expressions import (
    FeatureReferenceExpression,
    InvocationExpression,
    LiteralBoolean,
    LiteralInteger,
    LiteralRational,
    LiteralString,
    OperatorExpression,
)
from ._types import Type, Usage
from ._usages import MetadataUsage, Metaclass

_LITERALS = (LiteralBoolean, LiteralInteger, LiteralRational, LiteralString)
_TYPE_TESTS = (Operator.IsType, Operator.HasType, Operator.At)


class Diagnostic:
    def __init__(self, severity, message, code="evaluation"):
        self.severity = severity
        self.message = message
        self.code = code

    def __str__(self):
        return self.message

    def __repr__(self):
        return f"Diagnostic({self.severity.name}, {self.message!r})"


class CompilationReport:
    def __init__(self, diagnostics=()):
        self._diagnostics = list(diagnostics)

    @property
    def diagnostics(self):
        return ContainerView(self._diagnostics)

    @property
    def fatal(self):
        return any(d.severity is DiagnosticSeverity.Error for d in self._diagnostics)


class _Unsupported(Exception):
    pass


class Compiler:
    """Evaluates expressions within a step budget and a nesting limit."""

    def __init__(self, max_steps, max_depth):
        if not isinstance(max_steps, int) or not isinstance(max_depth, int):
            raise TypeError("Compiler expects two integer limits")
        self.max_steps = max_steps
        self.max_depth = max_depth

    def evaluate(self, expression, stdlib=None, experimental_quantities=False):
        return self._run(lambda run: run.value(expression, None))

    def evaluate_filter(self, target, filter, stdlib=None):
        def run_filter(run):
            value = run.value(filter, target)
            if not isinstance(value, bool):
                raise _Unsupported(f"filter condition gave {type(value).__name__}, not a Boolean")
            return value

        value, report = self._run(run_filter)
        return (False if value is None else value), report

    def evaluate_feature(self, feature, scope=None):
        expression = getattr(feature, "feature_value_expression", None)
        if expression is None:
            return None, CompilationReport()
        return self.evaluate(expression)

    def _run(self, body):
        try:
            return body(_Run(self)), CompilationReport()
        except _Unsupported as problem:
            return None, CompilationReport([Diagnostic(DiagnosticSeverity.Error, str(problem))])


class _Run:
    def __init__(self, compiler):
        self._steps_left = compiler.max_steps
        self._max_depth = compiler.max_depth
        self._depth = 0
        self._resolving = []

    def value(self, expression, target):
        self._steps_left -= 1
        if self._steps_left < 0:
            raise _Unsupported("evaluation step limit reached")
        if self._depth >= self._max_depth:
            raise _Unsupported("evaluation nests too deeply")
        self._depth += 1
        try:
            return self._dispatch(expression, target)
        finally:
            self._depth -= 1

    def _dispatch(self, expression, target):
        if isinstance(expression, _LITERALS):
            return expression.value
        if isinstance(expression, FeatureReferenceExpression):
            return self._reference(expression.referent, target)
        if isinstance(expression, OperatorExpression):
            return self._operator(expression, target)
        if isinstance(expression, InvocationExpression):
            raise _Unsupported("invocations of functions are not supported")
        raise _Unsupported(f"cannot evaluate {type(expression).__name__}")

    def _reference(self, referent, target):
        nested = getattr(referent, "feature_value_expression", None)
        if nested is None:
            return referent
        if any(r is referent for r in self._resolving):
            raise _Unsupported(f"the value of {referent!r} refers to itself")
        self._resolving.append(referent)
        try:
            return self.value(nested, target)
        finally:
            self._resolving.pop()

    def _operator(self, expression, target):
        operator, arguments = expression.operator, list(expression.arguments)
        if operator in _TYPE_TESTS:
            return self._type_test(operator, arguments, target)
        values = [self.value(a, target) for a in arguments]
        if operator is Operator.Comma:
            return tuple(v for value in values for v in (value if isinstance(value, tuple) else (value,)))
        if operator is Operator.Minus and len(values) == 1 and _is_number(values[0]):
            return -values[0]
        if operator is Operator.Not and len(values) == 1 and isinstance(values[0], bool):
            return not values[0]
        if operator in (Operator.And, Operator.LogicalAnd) and _booleans(values, 2):
            return values[0] and values[1]
        if operator in (Operator.Or, Operator.LogicalOr) and _booleans(values, 2):
            return values[0] or values[1]
        if operator is Operator.Equals and len(values) == 2:
            return _equal(values[0], values[1])
        raise _Unsupported(f"operator {operator.name} is not supported for these operands")

    def _type_test(self, operator, arguments, target):
        if len(arguments) == 1 and target is not None:
            subject = target
        elif len(arguments) == 2:
            subject = self.value(arguments[0], target)
        else:
            raise _Unsupported("a type test needs a subject and a type")
        type_expression = arguments[-1]
        tested = getattr(type_expression, "referent", None)
        if not isinstance(tested, Type):
            raise _Unsupported("a type test needs a reference to a type")
        if isinstance(tested, Metaclass):
            return _is_of_metaclass(subject, tested, exactly=operator is Operator.IsType)
        if operator is Operator.At:
            return _conforms(subject, tested) or _has_metadata(subject, tested)
        return _conforms(subject, tested)


def _is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def _booleans(values, count):
    return len(values) == count and all(isinstance(v, bool) for v in values)


def _equal(left, right):
    if isinstance(left, Element) or isinstance(right, Element):
        return left is right
    return left == right


def _conforms(subject, tested):
    if not isinstance(subject, Element):
        return False
    if isinstance(subject, Type) and subject.specializes(tested):
        return True
    return isinstance(subject, Usage) and any(d.specializes(tested) for d in subject.definitions)


def _is_of_metaclass(subject, metaclass, exactly):
    cls = metaclass.element_class
    if cls is None:
        raise _Unsupported(f"no element class is named {metaclass.name}")
    return type(subject) is cls if exactly else isinstance(subject, cls)


def _has_metadata(subject, tested):
    """Whether a metadata usage written on the subject (`#tag`, `@tag;`) is of the tested type."""
    if not isinstance(subject, Element):
        return False
    annotations = list(getattr(getattr(subject, "prefixes", None), "_members", []))
    annotations += list(getattr(getattr(subject, "children", None), "_members", []))
    for usage in annotations:
        if isinstance(usage, MetadataUsage):
            definition = usage.metadata_definition
            if definition is not None and definition.specializes(tested):
                return True
    return False
