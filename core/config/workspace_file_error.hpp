#pragma once

#include "platform/error/error.hpp"
#include "platform/fs/fs_io_error.hpp"
#include "platform/iri/iri_parse_error.hpp"
#include "platform/json/json_error.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace bundra::config {

// `.workspace.json` is no valid workspace record. No cause: the reader's error is in the message.
class WorkspaceDeserializationError final : public platform::Error {
public:
    static constexpr std::string_view kMsg = "failed to deserialize `.workspace.json`";

    explicit WorkspaceDeserializationError(platform::json::Error err) : err_(std::move(err)) {}

    std::string_view msg() const { return kMsg; }
    const platform::json::Error& err() const { return err_; }
    std::string message() const override;

private:
    platform::json::Error err_;
};

// A value of `.workspace.json` that reads but is not acceptable. The only kind: an IRI that does
// not parse (its parser's error shown in the message, not as a cause).
class WorkspaceValidationError final : public platform::Error {
public:
    enum class Kind { InvalidIri };

    // `InvalidIri`: the offending text and the parser's error.
    WorkspaceValidationError(std::string text, platform::iri::IriParseError iri_error)
        : text_(std::move(text)), iri_error_(std::move(iri_error)) {}

    Kind kind() const { return Kind::InvalidIri; }
    const std::string& text() const { return text_; }
    const platform::iri::IriParseError& iri_error() const { return iri_error_; }
    std::string message() const override;

private:
    std::string text_;
    platform::iri::IriParseError iri_error_;
};

// The failure of finding or reading a workspace. Only `Deserialize` reports a cause.
class WorkspaceFileError final : public platform::Error {
public:
    enum class Kind { Io, Deserialize, Validation };

    static WorkspaceFileError io(platform::fs::FsIoError error);
    static WorkspaceFileError deserialize(WorkspaceDeserializationError error);
    // `path` is the workspace file.
    static WorkspaceFileError validation(std::string path, WorkspaceValidationError error);

    Kind kind() const { return kind_; }
    const std::optional<platform::fs::FsIoError>& io_error() const { return io_error_; }
    const std::optional<WorkspaceDeserializationError>& deserialization_error() const { return deserialization_; }
    const std::optional<WorkspaceValidationError>& validation_error() const { return validation_; }
    const std::string& path() const { return path_; }

    std::string message() const override;
    const platform::Error* source() const override;

private:
    explicit WorkspaceFileError(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::optional<platform::fs::FsIoError> io_error_;
    std::optional<WorkspaceDeserializationError> deserialization_;
    std::optional<WorkspaceValidationError> validation_;
    std::string path_;
};

} // namespace bundra::config
