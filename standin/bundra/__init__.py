"""A stand-in for the Python package that owns `_bundra_core`, for tests and the demo only.

Importing it registers its exception classes with the extension, as the real package does.
"""

from bundra._errors import (AuthError, BundraError, EnvError, IndexProtocolError, NotFoundError, ProjectError,
                            ResolutionError, SolveError, SyncError)

__all__ = ["AuthError", "BundraError", "EnvError", "IndexProtocolError", "NotFoundError", "ProjectError",
           "ResolutionError", "SolveError", "SyncError"]
