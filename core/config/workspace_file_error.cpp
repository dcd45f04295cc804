/*
 * Builds the errors of loading a workspace and words their messages. A `WorkspaceFileError` is a
 * kind plus one optional per kind, and each factory fills the optional that matches its kind.
 * `message` and `source` rely on that pairing when they dereference without a check, so a new kind
 * needs its factory and its case together.
 */
#include "core/config/workspace_file_error.hpp"

#include "platform/error/internal_error.hpp"

#include <fmt/format.h>

namespace bundra::config {

std::string WorkspaceDeserializationError::message() const {
    return fmt::format("workspace deserialization error: {}: {}", kMsg, err_.message());
}

std::string WorkspaceValidationError::message() const {
    return fmt::format("failed to parse `{}` as IRI: {}", text_, iri_error_.message());
}

WorkspaceFileError WorkspaceFileError::io(platform::fs::FsIoError error) {
    WorkspaceFileError result(Kind::Io);
    result.io_error_ = std::move(error);
    return result;
}

WorkspaceFileError WorkspaceFileError::deserialize(WorkspaceDeserializationError error) {
    WorkspaceFileError result(Kind::Deserialize);
    result.deserialization_ = std::move(error);
    return result;
}

WorkspaceFileError WorkspaceFileError::validation(std::string path, WorkspaceValidationError error) {
    WorkspaceFileError result(Kind::Validation);
    result.path_ = std::move(path);
    result.validation_ = std::move(error);
    return result;
}

std::string WorkspaceFileError::message() const {
    switch (kind_) {
    // The I/O error speaks for itself and gets no prefix, unlike the other two kinds.
    case Kind::Io: return io_error_->message();
    case Kind::Deserialize:
        return fmt::format("failed to deserialize `.workspace.json`: {}", deserialization_->message());
    case Kind::Validation:
        return fmt::format("invalid workspace configuration in `{}`: {}", path_, validation_->message());
    }
    platform::unreachable("workspace file error kind");
}

const platform::Error* WorkspaceFileError::source() const {
    // The pointer leads into this object, so it must not be used after the error is moved or
    // destroyed.
    if (kind_ == Kind::Deserialize) return &*deserialization_;
    return nullptr;
}

} // namespace bundra::config
