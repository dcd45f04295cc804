#pragma once

#include "core/model/project_file_access_error.hpp"
#include "core/model/validation_error.hpp"
#include "platform/error/error.hpp"
#include "platform/fs/fs_io_error.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace bundra::model::testing {

// Stands in for errors of subsystems the message tables only hold: a message and an
// optional cause.
class LinkError final : public platform::Error {
public:
    explicit LinkError(std::string text, platform::ErrorPtr cause = nullptr)
        : text_(std::move(text)), cause_(std::move(cause)) {}
    std::string message() const override { return text_; }
    const platform::Error* source() const override { return cause_.get(); }

private:
    std::string text_;
    platform::ErrorPtr cause_;
};

// "inner" caused by "root": shows whether a variant forwards, inlines or causes.
inline platform::ErrorPtr inner_with_cause() {
    return platform::make_error<LinkError>("inner", platform::make_error<LinkError>("root"));
}

inline platform::fs::FsIoError read_file_error(std::string path) {
    return {platform::fs::FsIoError::Kind::ReadFile, std::move(path),
            platform::IoError::with_message(platform::ErrorKind::Other, "E")};
}

// How an ENOENT failure reads at the end of a message.
inline const std::string kNoEntryText = "No such file or directory (os error 2)";

// The project and validation failures the project commands' errors forward, with their texts.
inline const std::string meta_read_text = "failed to read file\n  `/p/.meta.json`:\n  E";
inline InterchangeProjectValidationError absolute_index_path() {
    return InterchangeProjectValidationError::InvalidPathInIndex{
        RelativePathError(RelativePathError::Kind::Absolute, "/a.sysml")};
}
inline const std::string validation_text =
    "exported symbol index (`index` field in `.meta.json`) references an invalid path";
inline const std::string validation_cause = "path `/a.sysml` is absolute";
inline ProjectError name_mismatch() { return ProjectError::NameMismatch{"lib", "other"}; }
inline const std::string name_mismatch_text = "project name `other` does not match expected `lib`";

// One row of a message table: the error, its message and its printed chain.
struct MessageCase {
    std::string name;
    platform::ErrorPtr error;
    std::string message;
    std::string chain;
};

inline void expect_messages(const std::vector<MessageCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.error->message(), c.message);
        EXPECT_EQ(platform::format_error_chain(*c.error), c.chain);
    }
}

// Every variant of the error type `E` stands in at least one of the cases.
template <class E>
void expect_every_variant(const std::vector<MessageCase>& cases) {
    std::set<std::size_t> covered;
    for (const auto& c : cases)
        covered.insert(dynamic_cast<const E&>(*c.error).variant().index());
    EXPECT_EQ(covered.size(), std::variant_size_v<typename E::Variant>);
}

template <class E, class V>
platform::ErrorPtr error_of(V&& variant) {
    return platform::make_error<E>(E(std::forward<V>(variant)));
}

} // namespace bundra::model::testing
