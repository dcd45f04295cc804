#include "core/config/config_error.hpp"
#include "platform/toml/document.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace bundra::config {
namespace {

// Everything is in the message, the reader's report on the lines after the path; no cause line
// repeats it.
TEST(ConfigErrorText, ReadingVariantsHaveNoCause) {
    const auto toml = platform::toml::Document::parse("[index\n").error();
    const auto toml_edit = ConfigError::toml_edit("/w/bundra.toml", toml);
    EXPECT_EQ(platform::format_error_chain(toml_edit),
              "failed to parse configuration file at `/w/bundra.toml`:\n" + toml.message());

    const platform::fs::FsIoError read(platform::fs::FsIoError::Kind::ReadFile, "/w/bundra.toml",
                                       platform::IoError::from_errno(EACCES));
    EXPECT_EQ(platform::format_error_chain(ConfigError::io(read)),
              "failed to read file\n  `/w/bundra.toml`:\n  Permission denied (os error 13)");
}

} // namespace
} // namespace bundra::config
