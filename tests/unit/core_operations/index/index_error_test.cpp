/*
 * Pins the text of IndexError: the inner error's whole source chain flattened into one message,
 * followed by a note when one is given.
 */
#include "core/operations/index/index_error.hpp"

#include "platform/fs/fs_io_error.hpp"

#include <gtest/gtest.h>

namespace bundra::operations {
namespace {

class Link final : public platform::Error {
public:
    Link(std::string text, platform::ErrorPtr cause) : text_(std::move(text)), cause_(std::move(cause)) {}
    std::string message() const override { return text_; }
    // Points into cause_, so it is valid only while this Link lives; a null cause ends the chain
    // here.
    const platform::Error* source() const override { return cause_.get(); }

private:
    std::string text_;
    platform::ErrorPtr cause_;
};

TEST(IndexError, ChainOfInnerThenOptionalNote) {
    using platform::fs::FsIoError;
    const auto fs = platform::make_error<FsIoError>(FsIoError::Kind::ReadFile, "/i/index.json",
                                                    platform::IoError::with_message(platform::ErrorKind::Other, "E"));
    const auto inner = platform::make_error<Link>("failed to read the index", fs);
    EXPECT_EQ(IndexError(inner, std::nullopt).message(), platform::format_error_chain(*inner));
    EXPECT_EQ(IndexError(inner, "run `bundra index init` first").message(),
              "failed to read the index  caused by: failed to read file\n  `/i/index.json`:\n  E\n"
              "\n\nnote: run `bundra index init` first");
    // message() already holds every cause, so a source here would make a chain formatter print
    // them twice.
    EXPECT_EQ(IndexError(inner, std::nullopt).source(), nullptr);
    // A chain of one has no trailing newline, so two newlines precede the note here and three
    // above.
    EXPECT_EQ(IndexError(fs, "fix it").message(), "failed to read file\n  `/i/index.json`:\n  E\n\nnote: fix it");
}

} // namespace
} // namespace bundra::operations
