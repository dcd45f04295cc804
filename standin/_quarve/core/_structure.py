"""Change tracking of the ownership tree: the lists that hold owned elements count every change,
so a model can keep its node index until the tree changes."""

_generation = 0


def structure_generation():
    """A number that changes whenever an ownership list anywhere changes."""
    return _generation


def note_structure_change():
    global _generation
    _generation += 1


def _tracking(name):
    method = getattr(list, name)

    def tracked(self, *arguments):
        note_structure_change()
        return method(self, *arguments)

    tracked.__name__ = name
    return tracked


class TrackedList(list):
    """A list of owned elements (document roots, members, comments); any change counts."""

    __slots__ = ()

    for _name in ("append", "extend", "insert", "remove", "pop", "clear", "sort", "reverse", "__setitem__",
                  "__delitem__", "__iadd__", "__imul__"):
        locals()[_name] = _tracking(_name)
    del _name
