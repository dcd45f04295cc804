/*
 * Checks a project file's size before anything is written. The JSON is produced once into a sink
 * that only counts, and the total is compared with the limit that readers apply.
 */
#include "core/model/project_file_size.hpp"

#include "core/model/project_file_limit.hpp"
#include "platform/json/sink.hpp"

namespace bundra::model {
namespace {

// Counts what the writer passes on and drops it.
class ByteCountSink final : public platform::json::Sink {
public:
    std::expected<void, platform::ErrorPtr> write(std::string_view bytes) override {
        count_ += bytes.size();
        return {};
    }
    std::uint64_t count() const { return count_; }

private:
    std::uint64_t count_ = 0;
};

std::string_view file_name_of(std::string_view path) {
    // `a/b/.meta.json` gives `.meta.json`; a path without a slash is its own file name.
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

std::expected<void, ProjectError> check_project_file_size(std::string_view path, std::uint64_t size) {
    const std::uint64_t limit = project_file_limit();
    // A file of exactly `limit` bytes still passes.
    if (size <= limit) return {};
    return std::unexpected(ProjectError(
        ProjectError::TooLarge{std::string(path), ProjectFileTooLarge(std::string(file_name_of(path)), limit)}));
}

std::uint64_t pretty_file_size(platform::json::FunctionRef<void(platform::json::Writer&)> write_value) {
    ByteCountSink sink;
    platform::json::Writer writer(sink, platform::json::Writer::Style::Pretty);
    write_value(writer);
    (void)writer.flush(); // counting cannot fail
    // Read after the flush, so that text still held by the writer is counted. The extra byte is
    // the closing line feed: 40 bytes of JSON make a file of 41.
    return sink.count() + 1;
}

} // namespace bundra::model
