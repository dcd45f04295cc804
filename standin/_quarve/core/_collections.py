"""The model's collection types: live views over lists and one-shot lazy iterators."""


class ContainerView:
    """A read-only, live view of a list owned by a model object."""

    __slots__ = ("_items",)

    def __init__(self, items):
        self._items = items

    def __len__(self):
        return len(self._items)

    def __getitem__(self, index):
        return self._items[index]

    def __iter__(self):
        return iter(list(self._items))

    def __repr__(self):
        return f"ContainerView({self._items!r})"


class LazyIterator:
    """Yields the items of a producer once; `collect` gathers whatever is left."""

    __slots__ = ("_source",)

    def __init__(self, produce):
        self._source = iter(produce())

    def __iter__(self):
        return self

    def __next__(self):
        return next(self._source)

    def collect(self):
        return list(self._source)


class LazyImportsIterator(LazyIterator):
    """The elements reached by a view's expose clauses."""

    __slots__ = ()
