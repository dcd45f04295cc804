"""Source positions of elements: syntax nodes, ranges and named segments."""


class PositionUtf8:
    """A zero-based line and character."""

    def __init__(self, line, character):
        self.line = line
        self.character = character

    def __repr__(self):
        return f"PositionUtf8({self.line}, {self.character})"


class RangeUtf8:
    def __init__(self, start, end):
        self.start = start
        self.end = end


class CstNode:
    """The syntax node of an element, with the ranges of its named fields."""

    def __init__(self, start_point, end_point, fields=None):
        self.start_point = start_point
        self.end_point = end_point
        self.fields = dict(fields or {})


class DocumentSegment:
    def __init__(self, range_):
        self.range = range_

    @classmethod
    def from_node_field(cls, node, field, index):
        cst = getattr(node, "cst_node", None)
        if cst is None:
            raise ValueError("node has no syntax node")
        ranges = cst.fields.get(field)
        if not ranges or index >= len(ranges):
            raise ValueError(f"node has no field {field!r} at index {index}")
        return cls(ranges[index])
