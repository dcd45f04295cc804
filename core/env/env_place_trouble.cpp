#include "core/env/env_place_trouble.hpp"

#include "platform/fs/link_target.hpp"
#include "platform/fs/path.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace bundra::env {
namespace {

using platform::fs::FsIoError;

// What a name that is neither a link nor what was wanted holds, as a refusal says it.
std::string_view kind_of_entry(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "a device";
}

// Where the link `path` leads, from the directory holding it; its text alone when that cannot be
// made whole (a loop).
std::optional<std::string> link_leads_to(const std::string& path) {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (length < 0 || static_cast<std::size_t>(length) == sizeof buffer) return std::nullopt;
    const std::string_view text(buffer, static_cast<std::size_t>(length));
    return platform::fs::where_path_leads(platform::fs::join(platform::fs::parent(path).value_or(""), text));
}

// What went wrong past the link, from the failure of following it; none for another failure.
std::optional<std::string_view> link_fault(int code, EnvPlace place) {
    switch (code) {
    case ENOENT: return "which does not exist";
    case ELOOP: return "a loop of links that ends nowhere";
    case ENOTDIR: return place == EnvPlace::Directory ? "which is not a directory" : std::optional<std::string_view>{};
    default: return std::nullopt;
    }
}

std::string link_way_out(int code, EnvPlace place, std::string_view path) {
    if (place == EnvPlace::Manifest) return remake_env_hint(platform::fs::parent(path).value_or(""));
    if (code == ENOENT) return "remove the link or make the directory it leads to";
    return "remove the link or point it at a directory inside the project";
}

std::string entry_way_out(EnvPlace place, std::string_view path) {
    if (place == EnvPlace::Manifest) return remake_env_hint(platform::fs::parent(path).value_or(""));
    return "move it away or remove it; the next `bundra sync` makes the environment anew";
}

FsIoError told(std::string_view path, EnvPlace place, const std::string& what, const std::string& way_out) {
    return FsIoError(place == EnvPlace::Directory ? FsIoError::Kind::ReadDir : FsIoError::Kind::ReadFile,
                     std::string(path),
                     platform::IoError::with_message(platform::ErrorKind::InvalidInput,
                                                     fmt::format("{}\n  hint: {}", what, way_out)));
}

} // namespace

std::string remake_env_hint(std::string_view root) {
    return fmt::format("remove the environment directory `{}`; the next `bundra sync` makes it anew", root);
}

FsIoError explain_env_trouble(FsIoError error, std::string_view path, EnvPlace place) {
    const std::string name(path);
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) return error;
    const auto code = error.error().raw_os_error();
    if (S_ISLNK(st.st_mode)) {
        const auto fault = code ? link_fault(*code, place) : std::nullopt;
        const auto leads_to = link_leads_to(name);
        if (!fault || !leads_to) return error;
        return told(path, place, fmt::format("`{}` is a symbolic link to `{}`, {}", path, *leads_to, *fault),
                    link_way_out(*code, place, path));
    }
    const bool wanted = place == EnvPlace::Directory ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
    if (wanted) return error;
    return told(path, place,
                fmt::format("`{}` is {}, not {}", path, kind_of_entry(st.st_mode),
                            place == EnvPlace::Directory ? "a directory" : "a regular file"),
                entry_way_out(place, path));
}

} // namespace bundra::env
