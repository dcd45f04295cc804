/*
 * Turns the text of an `env.toml` into a checked manifest. Text in the writer's own layout takes a
 * short way through `read_generated_env_toml`; other text is parsed into a TOML document and
 * decoded table by table. Both ways meet in the two-argument `read_env_toml`, which then checks
 * the format version and the entries' paths, so neither way skips those checks. The text is moved
 * along and consumed, and comes back to the caller only from the short way.
 */
#include "core/env/env_toml_reader.hpp"

#include "core/env/generated_env_toml.hpp"

#include "platform/fs/path.hpp"
#include "platform/toml/document.hpp"
#include "platform/toml/toml_record.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace bundra::env {
namespace {

using platform::toml::Decoded;
using platform::toml::into;
using platform::toml::Item;
using platform::toml::Presence;
using platform::toml::read_bool;
using platform::toml::read_string;
using platform::toml::read_packed_string_list;
using platform::toml::read_string_list;

// A checksum key whose value is not a string counts as absent, so a malformed checksum never
// makes the environment unreadable; `kpar_cksum` wins over `src_cksum`.
std::optional<EnvProjectChecksum> read_checksum(Item table) {
    for (const auto& [key, kind] : {std::pair{"kpar_cksum", EnvProjectChecksum::Kind::Kpar},
                                    std::pair{"src_cksum", EnvProjectChecksum::Kind::Src}}) {
        const auto value = table.get(key);
        if (!value) continue;
        // A value that is not a string lets the loop go on to the next key: `kpar_cksum = 7`
        // beside `src_cksum = "ab"` gives a `Src` checksum of `ab`.
        if (const std::string* text = value->as_string()) return EnvProjectChecksum{kind, *text};
    }
    return std::nullopt;
}

Decoded<EnvProject> read_env_project(Item value) {
    if (!value.is_table()) return std::unexpected(platform::toml::invalid_type(value, "struct EnvProject"));
    EnvProject entry;
    auto read = platform::toml::read_record(
        value, "struct EnvProject",
        {{"publisher", Presence::Optional, into(entry.publisher, read_string)},
         {"name", Presence::Required, into(entry.name, read_string)},
         {"version", Presence::Required, into(entry.version, read_string)},
         {"path", Presence::Required, into(entry.path, read_string)},
         {"identifiers", Presence::Defaulted, into(entry.identifiers, read_packed_string_list)},
         {"usages", Presence::Defaulted, into(entry.usages, read_packed_string_list)},
         {"editable", Presence::Defaulted, into(entry.editable, read_bool)},
         {"workspace", Presence::Defaulted, into(entry.workspace, read_bool)}});
    if (!read) return std::unexpected(std::move(read.error()));
    // `read_checksum` reports no errors, so this step cannot fail a table whose other fields were
    // read.
    entry.checksum = read_checksum(value);
    return entry;
}

Decoded<std::vector<EnvProject>> read_entries(Item value) { return platform::toml::read_list(value, read_env_project); }

// A non-editable entry's files lie under the environment directory: its path may neither start
// at the root, nor at a `.`, nor climb with `..` (the components `platform::fs::components`
// tells apart, looked at in place: every entry of every sync passes here).
std::optional<EnvMetadataParseError> unsafe_path_error(const EnvProject& entry) {
    const std::string_view path = entry.path;
    if (platform::fs::is_absolute(path)) return EnvMetadataParseError::AbsoluteProjectPath{entry.path};
    // Walks the parts between slashes without copying them. Where no slash is left, `end` is the
    // path's size and `begin` then passes it, which ends the loop. An empty path is looked at
    // once, as one empty part, and is let through.
    for (std::size_t begin = 0; begin <= path.size();) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string_view part = path.substr(begin, end - begin);
        // Whole parts are compared, so `..b` is an ordinary name. `lib/../x` is refused at its
        // second part (`begin` is 4) and `./lib` at its first, while `lib/./x` passes, since its
        // `.` does not stand at the start.
        if (part == ".." || (begin == 0 && part == "."))
            return EnvMetadataParseError::NonNormalizedProjectPath{entry.path};
        begin = end + 1;
    }
    return std::nullopt;
}

std::expected<EnvManifest, EnvMetadataParseError> read_any_layout(std::string text) {
    auto document = platform::toml::Document::parse(std::move(text));
    if (!document) return std::unexpected(EnvMetadataParseError::Toml{std::move(document.error())});
    EnvManifest manifest;
    auto read = platform::toml::read_record(document->root(), "struct EnvManifest",
                                            {{"version", Presence::Required, into(manifest.version, read_string)},
                                             {"project", Presence::Defaulted, into(manifest.project, read_entries)}});
    if (!read) return std::unexpected(EnvMetadataParseError::Toml{std::move(read.error())});
    return manifest;
}

} // namespace

std::expected<EnvTomlRead, EnvMetadataParseError> read_env_toml(std::string text) {
    // Done in a statement of its own, before `text` is moved: within one call the order in which
    // the arguments are evaluated is not fixed, and the text could be gone before it was read.
    std::optional<EnvManifest> generated = read_generated_env_toml(text);
    return read_env_toml(std::move(text), std::move(generated));
}

std::expected<EnvTomlRead, EnvMetadataParseError> read_env_toml(std::string text, std::optional<EnvManifest> generated) {
    // The file as this program writes it needs no document; anything else gets the full reader.
    std::expected<EnvTomlRead, EnvMetadataParseError> read = EnvTomlRead{};
    // `generated` must come from this same `text`: the two are stored together as a matching pair,
    // without being compared here.
    if (generated) {
        read->manifest = std::move(*generated);
        read->written_text = std::move(text);
    } else if (auto any = read_any_layout(std::move(text))) {
        read->manifest = std::move(*any);
    } else {
        return std::unexpected(std::move(any.error()));
    }
    const EnvManifest& manifest = read->manifest;
    // The version must match exactly, and is checked ahead of the paths, so a manifest of another
    // format fails for its version whatever its paths look like.
    if (manifest.version != env_manifest_version)
        return std::unexpected(EnvMetadataParseError::UnsupportedVersion{manifest.version});
    for (const EnvProject& entry : manifest.project) {
        // Only `editable` exempts an entry; a workspace entry that is not also editable has its
        // path checked like the others.
        if (entry.editable) continue;
        if (auto error = unsafe_path_error(entry)) return std::unexpected(std::move(*error));
    }
    return read;
}

std::expected<EnvManifest, EnvMetadataParseError> parse_env_toml(std::string text) {
    auto read = read_env_toml(std::move(text));
    if (!read) return std::unexpected(std::move(read.error()));
    // A member of a local is not moved from implicitly on return; without the `std::move` the
    // whole manifest would be copied.
    return std::move(read->manifest);
}

} // namespace bundra::env
