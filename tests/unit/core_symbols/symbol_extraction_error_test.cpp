/*
 * Checks the text and the cause that a symbol extraction error shows for each way of making it:
 * from a failed extraction, an unknown format, a file error and a project error. A small error
 * class with a cause of its own stands in for the project case.
 */
#include "core/symbols/symbol_extraction_error.hpp"
#include "core/symbols/symbol_index.hpp"

#include "platform/fs/fs_io_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace bundra::symbols {
namespace {

// A project read error with a cause, as the storage kinds report them.
class ProjectReadError final : public platform::Error {
public:
    std::string message() const override { return "path `p` not found"; }
    // Points into this object, so the cause lives only as long as the error that owns it.
    const platform::Error* source() const override { return &cause_; }

private:
    platform::MessageError cause_{"the cause"};
};

TEST(SymbolExtractionError, NamesTheFileOrShowsTheInnerError) {
    const auto extract = extract_file_symbols("lib/A.kerml", "package P {", true);
    ASSERT_FALSE(extract.has_value());
    EXPECT_EQ(extract.error().kind(), SymbolExtractionError::Kind::Extract);
    EXPECT_EQ(extract.error().message(), "failed to extract symbol names from `lib/A.kerml`: missing body delimiter:\n"
                                         "brace `{}` nesting depth is 1! (should be 0) at the end of file");
    // The inner message is already part of the text above, so a cause here would print it twice.
    EXPECT_EQ(extract.error().source(), nullptr);

    EXPECT_EQ(SymbolExtractionError::unknown_format("notes.txt").message(),
              "unknown file format of `notes.txt`, only SysML v2 (.sysml) and KerML (.kerml) files are supported");

    const platform::fs::FsIoError io(platform::fs::FsIoError::Kind::ReadFile, "a.sysml",
                                     platform::IoError::from_errno(ENOENT));
    EXPECT_EQ(SymbolExtractionError::io(io).message(), io.message());

    const auto project = SymbolExtractionError::project(platform::make_error<ProjectReadError>());
    // The project message appears once, so the wrapper must pass on the inner error's cause and
    // not the inner error itself.
    EXPECT_EQ(platform::format_error_chain(project), "path `p` not found  caused by: the cause\n");
}

} // namespace
} // namespace bundra::symbols
