#pragma once

#include "core/model/project_file_too_large.hpp"
#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/json/json_error.hpp"

#include <optional>
#include <string>
#include <variant>

namespace bundra::model {

struct ProjectErrorVariants {
    // The ready message alone ("`.project.json` already exists").
    struct AlreadyExists {
        std::string message;
    };
    // "project serialization error: {message}: {writer's message}".
    struct Serialize {
        std::string message;
        platform::json::Error source;
    };
    // Shows the file-system error unchanged.
    struct Io {
        platform::fs::FsIoError source;
    };
    // "project deserialization error: failed to deserialize `{path}`: {reader's message}".
    struct Deserialize {
        std::string path;
        platform::json::Error source;
    };
    // An absent side prints as "<none>".
    struct PublisherMismatch {
        std::optional<std::string> expected;
        std::optional<std::string> found;
    };
    struct NameMismatch {
        std::string expected;
        std::string found;
    };
    struct AbsolutePath {
        std::string path;
    };
    // A path that would leave the project directory.
    struct UnsafePath {
        std::string path;
        std::string reason;
    };

    // A file left unwritten because its readers would refuse its size: "failed to write `{path}`",
    // the refusal as the cause.
    struct TooLarge {
        std::string path;
        ProjectFileTooLarge refusal;
    };

    using Variant = std::variant<AlreadyExists, Serialize, Io, Deserialize, PublisherMismatch, NameMismatch,
                                 AbsolutePath, UnsafePath, TooLarge>;
};

// The failure of reading or writing a project held in a local directory or in memory.
class ProjectError final : public VariantError<ProjectErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::model
