/*
 * Chooses a hint for an environment that could not be opened or created, from what stands at the
 * failed name. Failed reads come through `env_trouble_hint`: a parse error is answered from its
 * stored path alone, an I/O error by `lstat` and its error code. Creation comes through
 * `dangling_env_link_hint`, which sorts names with `kind_of_name`. The disk is looked at after the
 * failure, so a name changed meanwhile can give another hint or none.
 */
#include "core/env/env_place_trouble.hpp"

#include "platform/fs/link_target.hpp"
#include "platform/fs/path.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <sys/stat.h>

namespace bundra::env {
namespace {

std::string_view root_of_manifest(std::string_view manifest) { return platform::fs::parent(manifest).value_or(""); }

// The failed name is the manifest's (`…/env.toml`), else the environment directory's.
bool names_manifest(std::string_view path) { return platform::fs::file_name(path) == "env.toml"; }

// A link that loops, or leads to something that is not a directory, in place of `.bundra`.
bool link_to_no_directory(const platform::fs::FsIoError& error) {
    const auto code = error.error().raw_os_error();
    return code && (*code == ELOOP || *code == ENOTDIR);
}

std::optional<std::string> read_failure_hint(const platform::fs::FsIoError& error) {
    if (platform::fs::is_link_refusal(error)) return std::nullopt;
    const std::string& path = error.path();
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return std::nullopt;
    // Tested before the directory and link cases: a directory or link standing at `env.toml` is
    // answered by remaking the environment, not by the advice below, which is about the
    // environment directory's own name.
    if (names_manifest(path))
        return S_ISREG(st.st_mode) ? std::nullopt : std::optional(remake_env_hint(root_of_manifest(path)));
    if (S_ISDIR(st.st_mode)) return std::nullopt;
    if (S_ISLNK(st.st_mode))
        return link_to_no_directory(error) ? std::optional<std::string>("remove the link or point it at a directory "
                                                                        "inside the project")
                                           : std::nullopt;
    return "move it away or remove it; the next `bundra sync` makes the environment anew";
}

enum class NameKind { Missing, DanglingLink, Directory, Other };

NameKind kind_of_name(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return NameKind::Missing;
    // A link is dangling only when following it ends in `ENOENT`; a looping one fails with `ELOOP`
    // and becomes `Other`.
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0 && errno == ENOENT) return NameKind::DanglingLink;
    // `stat` follows links, so a link to a directory counts as `Directory`.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? NameKind::Directory : NameKind::Other;
}

} // namespace

std::string remake_env_hint(std::string_view root) {
    return fmt::format("remove the environment directory `{}`; the next `bundra sync` makes it anew", root);
}

std::optional<std::string> env_trouble_hint(const EnvMetadataReadError& error) {
    if (const auto* parse = std::get_if<EnvMetadataReadError::Parse>(&error.variant()))
        return "correct the file, or " + remake_env_hint(root_of_manifest(parse->path));
    return read_failure_hint(std::get<EnvMetadataReadError::Io>(error.variant()).error);
}

std::optional<std::string> dangling_env_link_hint(std::string_view path) {
    const std::string root(path);
    switch (kind_of_name(root)) {
    case NameKind::DanglingLink: return "remove the link or make the directory it leads to";
    case NameKind::Directory:
        if (kind_of_name(platform::fs::join(root, "env.toml")) == NameKind::DanglingLink) return remake_env_hint(root);
        return std::nullopt;
    default: return std::nullopt;
    }
}

} // namespace bundra::env
