#include "core/project/remote_src_url.hpp"

namespace bundra::project {

std::expected<std::string, RemoteSrcError> remote_src_file_url(const platform::url::Url& base, std::string_view path) {
    auto directory = base.join(".");
    auto resolved = base.join(path);
    if (!directory || !resolved || base.has_opaque_path()) return std::unexpected(RemoteSrcError::InvalidUrl{});
    std::string text = resolved->href();
    // Checked on the resolved form, so every spelling of a way out (`%2e%2e`, `\`, `//host`)
    // is judged by where it actually leads.
    if (path.starts_with('/') || !text.starts_with(directory->href()))
        return std::unexpected(RemoteSrcError::PathOutsideBase{std::string(path), base.href()});
    return text;
}

} // namespace bundra::project
