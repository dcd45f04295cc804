"""The eight exception classes the package manager's functions raise, handed to the extension once."""

import _bundra_core


class BundraError(Exception):
    """A failure of the package manager; the message is the failure with its causes."""


class ProjectError(BundraError):
    """Locating or editing a project, its configuration or lockfile; `wrote` when a write failed."""

    def __init__(self, message, *, wrote=False):
        super().__init__(message)
        self.wrote = wrote


class EnvError(BundraError):
    """Reading or writing an environment; `wrote` when a sync had changed it before failing."""

    def __init__(self, message, *, wrote=False):
        super().__init__(message)
        self.wrote = wrote


class ResolutionError(BundraError):
    """A usage that could not be resolved."""


class NotFoundError(BundraError):
    """A project that no resolver found."""


class AuthError(BundraError):
    """Credentials that a server rejected, or that could not be read."""


class IndexProtocolError(BundraError):
    """Any other failure of an index or a remote source."""


class SolveError(BundraError):
    """No choice of versions satisfies the usages."""

    def __init__(self, message, *, conflicts=(), report="", kind=""):
        super().__init__(message)
        self.conflicts = list(conflicts)
        self.report = report
        self.kind = kind


class SyncError(BundraError):
    """A failed sync; `partial` says what it did before failing."""

    def __init__(self, message, *, partial=None, wrote=False):
        super().__init__(message)
        self.partial = partial
        self.wrote = wrote


_bundra_core._register_errors(
    project=ProjectError,
    env=EnvError,
    resolution=ResolutionError,
    not_found=NotFoundError,
    auth=AuthError,
    index_protocol=IndexProtocolError,
    solve=SolveError,
    sync=SyncError,
)
