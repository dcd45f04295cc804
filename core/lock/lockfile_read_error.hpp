#pragma once

#include "core/lock/lockfile_error.hpp"
#include "core/model/variant_error.hpp"

#include "platform/fs/fs_io_error.hpp"

#include <string>
#include <variant>

namespace bundra::lock {

struct LockfileReadErrorVariants {
    // No file at the path (a dangling link included); the error says so in the system's words.
    struct Absent {
        std::string path;
        platform::fs::FsIoError error;
    };
    // The file is there but could not be read.
    struct Unreadable {
        std::string path;
        platform::fs::FsIoError error;
    };
    // The text was read but gives no lock.
    struct Invalid {
        std::string path;
        LockfileError error;
    };
    using Variant = std::variant<Absent, Unreadable, Invalid>;
};

// Why a project's lockfile gave no lock. The message names the file and shows the whole chain of
// the held error, so there is no further cause; a front end with wording of its own maps the
// variants.
class LockfileReadError final : public model::VariantError<LockfileReadErrorVariants> {
public:
    using VariantError::VariantError;

    bool absent() const { return std::holds_alternative<Absent>(variant()); }
    const std::string& path() const;
    // The held error: the file system's, or why the text is no lock.
    const platform::Error& cause() const;

    std::string message() const override;
};

} // namespace bundra::lock
