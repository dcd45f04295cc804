"""Counts what a CSV export asks of the `_quarve` stand-in's model elements: every attribute read
and method call that the extension makes (those of the stand-in's own code are its business), per
row and per attribute, and the asks that repeat a fact (one attribute of one element shown in the
rows, or one method with the same kinds of arguments) more often than that element has rows."""

import collections
import pathlib
import sys

STANDIN = str(pathlib.Path(__file__).resolve().parents[3] / "standin")


def counted_reads(export):
    """Runs `export()` with every read of a model element counted: ((id, attribute) -> count), and
    the CSV rows without the header."""
    from _quarve import core

    counts = collections.Counter()
    plain_read = object.__getattribute__

    def counting(element, name):
        value = plain_read(element, name)
        if sys._getframe(1).f_code.co_filename.startswith(STANDIN):
            return value
        if not callable(value):
            counts[(id(element), name)] += 1
            return value

        # A method asks one question per set of arguments: `try_cast(Usage)` and `try_cast(Type)` are two.
        def called(*arguments):
            shown = ", ".join(getattr(a, "__name__", type(a).__name__) for a in arguments)
            counts[(id(element), f"{name}({shown})")] += 1
            return value(*arguments)

        return called

    core.Element.__getattribute__ = counting
    try:
        text = export()
    finally:
        del core.Element.__getattribute__
    return counts, text.splitlines()[1:]


def elements_by_id(model):
    found, pending = {}, [root for document in model.documents for root in document.roots]
    while pending:
        element = pending.pop()
        found[id(element)] = element
        pending.extend(element._owned_elements())
    return found


def print_model_calls(model, export):
    counts, rows = counted_reads(export)
    elements = elements_by_id(model)
    # The rows that show each element: a cell holding its qualified name.
    shown = collections.Counter(cell for row in rows for cell in set(row.split(",")))
    by_attribute, repeats = collections.Counter(), 0
    for (element_id, attribute), count in counts.items():
        by_attribute[attribute] += count
        element = elements.get(element_id)
        rows_of_element = shown[str(element.qualified_name)] if element is not None else 0
        if rows_of_element:
            repeats += max(0, count - rows_of_element)
    per_attribute = ", ".join(f"{attribute} {count / len(rows):.2f}" for attribute, count in by_attribute.most_common()
                              if count / len(rows) >= 0.01)
    print(f"model calls per row ({len(rows)} rows): {sum(by_attribute.values()) / len(rows):.2f} ({per_attribute})")
    print(f"asks repeating a fact of a row's element, per row: {repeats / len(rows):.2f}", flush=True)
