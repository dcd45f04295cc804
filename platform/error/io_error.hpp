#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The category of an operating-system failure, independent of the error number.
enum class ErrorKind {
    NotFound,
    PermissionDenied,
    ConnectionRefused,
    ConnectionReset,
    HostUnreachable,
    NetworkUnreachable,
    ConnectionAborted,
    NotConnected,
    AddrInUse,
    AddrNotAvailable,
    NetworkDown,
    BrokenPipe,
    AlreadyExists,
    WouldBlock,
    NotADirectory,
    IsADirectory,
    DirectoryNotEmpty,
    ReadOnlyFilesystem,
    FilesystemLoop,
    StaleNetworkFileHandle,
    InvalidInput,
    InvalidData,
    TimedOut,
    WriteZero,
    StorageFull,
    NotSeekable,
    FilesystemQuotaExceeded,
    FileTooLarge,
    ResourceBusy,
    ExecutableFileBusy,
    Deadlock,
    CrossesDevices,
    TooManyLinks,
    InvalidFilename,
    ArgumentListTooLong,
    Interrupted,
    Unsupported,
    UnexpectedEof,
    OutOfMemory,
    Other,
    Uncategorized,
};

// The fixed description of a kind ("entity not found", "permission denied", …).
std::string_view error_kind_description(ErrorKind kind);
ErrorKind error_kind_from_errno(int code);

// An input/output failure: a kind plus an error number, a fixed message, or nothing more.
class IoError {
public:
    static IoError from_errno(int code);
    static IoError last_os_error(); // reads errno
    static IoError with_message(ErrorKind kind, std::string message);
    static IoError from_kind(ErrorKind kind);

    ErrorKind kind() const { return kind_; }
    std::optional<int> raw_os_error() const { return code_; }
    // "{strerror} (os error N)", the fixed message, or the kind's description.
    std::string to_string() const;

private:
    IoError(ErrorKind kind, std::optional<int> code, std::optional<std::string> message)
        : kind_(kind), code_(code), message_(std::move(message)) {}

    ErrorKind kind_;
    std::optional<int> code_;
    std::optional<std::string> message_;
};

} // namespace platform
