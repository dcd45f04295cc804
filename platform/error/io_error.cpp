/*
 * Turns operating-system error numbers into platform-independent kinds and renders a failure as
 * text. An `IoError` is made through one of the static factories, which decide whether it carries
 * an error number, a message or the kind alone. `to_string` then picks the text from whichever of
 * these is present, falling back on the fixed description of the kind.
 */
#include "platform/error/io_error.hpp"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>

namespace platform {

// The views point at string literals, so they stay valid for the whole run. There is no default
// label, which lets the compiler warn when a new kind has no text here.
std::string_view error_kind_description(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::NotFound: return "entity not found";
    case ErrorKind::PermissionDenied: return "permission denied";
    case ErrorKind::ConnectionRefused: return "connection refused";
    case ErrorKind::ConnectionReset: return "connection reset";
    case ErrorKind::HostUnreachable: return "host unreachable";
    case ErrorKind::NetworkUnreachable: return "network unreachable";
    case ErrorKind::ConnectionAborted: return "connection aborted";
    case ErrorKind::NotConnected: return "not connected";
    case ErrorKind::AddrInUse: return "address in use";
    case ErrorKind::AddrNotAvailable: return "address not available";
    case ErrorKind::NetworkDown: return "network down";
    case ErrorKind::BrokenPipe: return "broken pipe";
    case ErrorKind::AlreadyExists: return "entity already exists";
    case ErrorKind::WouldBlock: return "operation would block";
    case ErrorKind::NotADirectory: return "not a directory";
    case ErrorKind::IsADirectory: return "is a directory";
    case ErrorKind::DirectoryNotEmpty: return "directory not empty";
    case ErrorKind::ReadOnlyFilesystem: return "read-only filesystem or storage medium";
    case ErrorKind::FilesystemLoop: return "filesystem loop or indirection limit (e.g. symlink loop)";
    case ErrorKind::StaleNetworkFileHandle: return "stale network file handle";
    case ErrorKind::InvalidInput: return "invalid input parameter";
    case ErrorKind::InvalidData: return "invalid data";
    case ErrorKind::TimedOut: return "timed out";
    case ErrorKind::WriteZero: return "write zero";
    case ErrorKind::StorageFull: return "no storage space";
    case ErrorKind::NotSeekable: return "seek on unseekable file";
    case ErrorKind::FilesystemQuotaExceeded: return "filesystem quota exceeded";
    case ErrorKind::FileTooLarge: return "file too large";
    case ErrorKind::ResourceBusy: return "resource busy";
    case ErrorKind::ExecutableFileBusy: return "executable file busy";
    case ErrorKind::Deadlock: return "deadlock";
    case ErrorKind::CrossesDevices: return "cross-device link or rename";
    case ErrorKind::TooManyLinks: return "too many links";
    case ErrorKind::InvalidFilename: return "invalid filename";
    case ErrorKind::ArgumentListTooLong: return "argument list too long";
    case ErrorKind::Interrupted: return "operation interrupted";
    case ErrorKind::Unsupported: return "unsupported";
    case ErrorKind::UnexpectedEof: return "unexpected end of file";
    case ErrorKind::OutOfMemory: return "out of memory";
    case ErrorKind::Other: return "other error";
    case ErrorKind::Uncategorized: return "uncategorized error";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "uncategorized error";
}

// Several kinds have no error number here and come only from `with_message` or `from_kind`:
// `InvalidData`, `WriteZero`, `UnexpectedEof` and `Other`. The mapping loses detail, so
// `from_errno` keeps the number beside the kind.
ErrorKind error_kind_from_errno(int code) {
    switch (code) {
    case E2BIG: return ErrorKind::ArgumentListTooLong;
    case EADDRINUSE: return ErrorKind::AddrInUse;
    case EADDRNOTAVAIL: return ErrorKind::AddrNotAvailable;
    case EBUSY: return ErrorKind::ResourceBusy;
    case ECONNABORTED: return ErrorKind::ConnectionAborted;
    case ECONNREFUSED: return ErrorKind::ConnectionRefused;
    case ECONNRESET: return ErrorKind::ConnectionReset;
    case EDEADLK: return ErrorKind::Deadlock;
    case EDQUOT: return ErrorKind::FilesystemQuotaExceeded;
    case EEXIST: return ErrorKind::AlreadyExists;
    case EFBIG: return ErrorKind::FileTooLarge;
    case EHOSTUNREACH: return ErrorKind::HostUnreachable;
    case EINTR: return ErrorKind::Interrupted;
    case EINVAL: return ErrorKind::InvalidInput;
    case EISDIR: return ErrorKind::IsADirectory;
    case ELOOP: return ErrorKind::FilesystemLoop;
    case ENOENT: return ErrorKind::NotFound;
    case ENOMEM: return ErrorKind::OutOfMemory;
    case ENOSPC: return ErrorKind::StorageFull;
    case ENOSYS: return ErrorKind::Unsupported;
    case EMLINK: return ErrorKind::TooManyLinks;
    case ENAMETOOLONG: return ErrorKind::InvalidFilename;
    case ENETDOWN: return ErrorKind::NetworkDown;
    case ENETUNREACH: return ErrorKind::NetworkUnreachable;
    case ENOTCONN: return ErrorKind::NotConnected;
    case ENOTDIR: return ErrorKind::NotADirectory;
    case ENOTEMPTY: return ErrorKind::DirectoryNotEmpty;
    case EPIPE: return ErrorKind::BrokenPipe;
    case EROFS: return ErrorKind::ReadOnlyFilesystem;
    case ESPIPE: return ErrorKind::NotSeekable;
    case ESTALE: return ErrorKind::StaleNetworkFileHandle;
    case ETIMEDOUT: return ErrorKind::TimedOut;
    case ETXTBSY: return ErrorKind::ExecutableFileBusy;
    case EXDEV: return ErrorKind::CrossesDevices;
    // Two numbers share this kind; callers that must tell them apart need `raw_os_error`.
    case EACCES:
    case EPERM: return ErrorKind::PermissionDenied;
    // On Linux EWOULDBLOCK has the same value, so a case of its own would be a duplicate label and
    // fail to compile.
    case EAGAIN: return ErrorKind::WouldBlock;
    // A number not listed, EIO for one, still reaches the user through the text that `to_string`
    // makes from the code.
    default: return ErrorKind::Uncategorized;
    }
}

// The kind is derived from the number, so the two cannot disagree in an error made here.
IoError IoError::from_errno(int code) { return IoError(error_kind_from_errno(code), code, std::nullopt); }

// Call it straight after the failing call: any library call in between, even a clean-up `close`,
// may overwrite errno.
IoError IoError::last_os_error() { return from_errno(errno); }

// Carries no number, so `raw_os_error` is empty even when the kind matches an errno, and code that
// compares numbers will not recognise this error.
IoError IoError::with_message(ErrorKind kind, std::string message) {
    return IoError(kind, std::nullopt, std::move(message));
}

IoError IoError::from_kind(ErrorKind kind) { return IoError(kind, std::nullopt, std::nullopt); }

std::string IoError::to_string() const {
    // The number comes first; none of the factories sets both a number and a message.
    if (code_) {
        char buffer[256];
        // GNU strerror_r returns the text, which may or may not live in the buffer.
        const char* text = strerror_r(*code_, buffer, sizeof buffer);
        // The text is copied into the result while `buffer` is still alive. On Linux ENOENT gives
        // "No such file or directory (os error 2)".
        return fmt::format("{} (os error {})", text, *code_);
    }
    // A message that is present but empty is returned as it is, without falling back on the
    // description.
    if (message_) return *message_;
    return std::string(error_kind_description(kind_));
}

} // namespace platform
