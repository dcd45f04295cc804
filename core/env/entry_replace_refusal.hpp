#pragma once

#include "platform/error/error.hpp"

#include <string>
#include <utility>

namespace bundra::env {

// An install that would put a copy over an entry whose directory is not the environment's to
// replace: an editable or workspace entry (the user's own project directory), or an entry whose
// path does not lead to a directory of its own. Nothing has been changed when it is raised.
class EntryReplaceRefusal final : public platform::Error {
public:
    EntryReplaceRefusal(std::string iri, std::string version, std::string path, std::string reason)
        : iri_(std::move(iri)), version_(std::move(version)), path_(std::move(path)), reason_(std::move(reason)) {}

    const std::string& reason() const { return reason_; }
    std::string message() const override;

private:
    std::string iri_;
    std::string version_;
    std::string path_;
    std::string reason_;
};

} // namespace bundra::env
