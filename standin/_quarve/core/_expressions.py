"""Expressions: literals, feature references and invocations of operators."""

from ._enums import Operator
from ._types import Feature


class Expression(Feature):
    pass


class LiteralBoolean(Expression):
    def __init__(self, value):
        super().__init__()
        self.value = bool(value)


class LiteralInteger(Expression):
    def __init__(self, value):
        super().__init__()
        self.value = int(value)


class LiteralRational(Expression):
    def __init__(self, value):
        super().__init__()
        self.value = float(value)


class LiteralString(Expression):
    def __init__(self, value):
        super().__init__()
        self.value = str(value)


class FeatureReferenceExpression(Expression):
    def __init__(self, referent):
        super().__init__()
        self.referent = referent


class ArgumentsAccessor:
    """The argument expressions of an invocation, in order."""

    def __init__(self, arguments):
        self._arguments = list(arguments)

    def __len__(self):
        return len(self._arguments)

    def __getitem__(self, index):
        return self._arguments[index]


class InvocationExpression(Expression):
    def __init__(self, arguments=(), instantiated_type=None):
        super().__init__()
        self.arguments = ArgumentsAccessor(arguments)
        self.instantiated_type = instantiated_type


class OperatorExpression(InvocationExpression):
    def __init__(self, operator, arguments=()):
        if not isinstance(operator, Operator):
            raise TypeError("operator must be an Operator member")
        super().__init__(arguments)
        self.operator = operator
