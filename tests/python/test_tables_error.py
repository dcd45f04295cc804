"""The messages of the tables error and how it reaches Python."""

import unittest

import _bridge_probe as probe


class WorkspaceError(RuntimeError):
    pass


class Outer:
    class Inner(Exception):
        pass


class BadText(Exception):
    def __str__(self):
        raise ValueError("no text")


class TablesErrorTest(unittest.TestCase):
    def test_messages(self):
        cases = [
            (("Internal", "QuarveViews standard library not found"),
             "internal error: QuarveViews standard library not found"),
            (("Message", "plain"), "plain"),
            (("Notice", "heads up"), "heads up"),
            (("Io", 2), "I/O error: No such file or directory (os error 2)"),
            (("ModelHasErrors", ""),
             "The model contains errors and cannot be rendered. Please fix the following issues and reload:\n"),
            (("ModelHasErrors", "a.sysml:1: bad"),
             "The model contains errors and cannot be rendered. Please fix the following issues and reload:\n"
             "a.sysml:1: bad"),
            (("EditableMatrixCellType", "Trace", 0),
             'EditableMatrixView "Trace" must expose exactly one Type from its cellView; got 0.'),
            (("HierarchicalRootCount", "Top", 2),
             'HierarchicalTableView "Top" must expose exactly one Definition; got 2.'),
            (("ViewNotFound", "P/gone"),
             "The view could not be found in the model. It may have been deleted or renamed; close this panel and "
             "reopen the view from the Quarve Views explorer."),
            (("ColumnChain", "chain text"), "chain text"),
            (("CellNotResolved", "r1/c2"), "the requested cell could not be resolved: r1/c2"),
            (("RowNotResolved", "r1"), "the requested row could not be resolved: r1"),
            (("Reported", "shown", "hidden", "also hidden"), "shown"),
            (("ModelChangedOnDisk",),
             "The model changed on disk since this view was loaded. Refresh the view and try again."),
            (("RowsOutOfDate",), "This view's rows are out of date with the model. Refresh the view and try again."),
            (("ModelAdvanced", "rev 7"), "The model advanced since this view was loaded. Reload and try again."),
            (("EditNotWritten", "read-only file"), "The edit could not be written: read-only file"),
            (("LoadAborted",), "the view load was aborted (superseded by a newer load or a mutation)"),
            (("StreamSinkClosed",), "the table-load stream sink closed before the load finished"),
            (("Python", ValueError("")), "ValueError: "),
            (("Python", Outer.Inner("deep")), "Outer.Inner: deep"),
            (("Python", BadText()), "BadText: <exception str() failed>"),
        ]
        for arguments, message in cases:
            with self.subTest(variant=arguments[0], payload=arguments[1:]):
                self.assertEqual(probe.tables("tables_error_message", *arguments), message)

    def test_python_error_is_raised_unchanged(self):
        original = WorkspaceError("workspace gone")
        try:
            raise original
        except WorkspaceError:
            first_frame = original.__traceback__
        try:
            probe.tables("raise_tables_error", "Python", original)
        except WorkspaceError as caught:
            raised = caught
        self.assertIs(raised, original)
        frames, tb = [], raised.__traceback__
        while tb is not None:
            frames.append(tb)
            tb = tb.tb_next
        self.assertIn(first_frame, frames)

    def test_other_variants_become_runtime_errors_with_their_message(self):
        for arguments in (("LoadAborted",), ("Internal", "x"), ("ViewNotFound", "P/v")):
            with self.subTest(variant=arguments[0]):
                with self.assertRaises(RuntimeError) as raised:
                    probe.tables("raise_tables_error", *arguments)
                self.assertIs(type(raised.exception), RuntimeError)
                self.assertEqual(raised.exception.args, (probe.tables("tables_error_message", *arguments),))


if __name__ == "__main__":
    unittest.main()
