/*
 * Converts a source entry between its TOML form and a kind with its text. Reading and writing both
 * take the key names from one function, so a table written here reads back as the same kind.
 * Reading also accepts a one-element array, which is never written.
 */
#include "core/config/override_source.hpp"

#include "platform/error/internal_error.hpp"

#include <array>

namespace bundra::config {
namespace {

// Reading walks this list from the front, so a table with both `src_path` and `editable` as
// strings gives an editable source. A kind left out here could be written but not read from a
// table.
constexpr std::array kKindsInMatchOrder = {
    OverrideSource::Kind::Editable,   OverrideSource::Kind::LocalSrc,  OverrideSource::Kind::LocalKpar,
    OverrideSource::Kind::RemoteKpar, OverrideSource::Kind::RemoteSrc, OverrideSource::Kind::RemoteGit,
};

} // namespace

std::string_view override_source_key(OverrideSource::Kind kind) {
    switch (kind) {
    case OverrideSource::Kind::Editable: return "editable";
    case OverrideSource::Kind::LocalSrc: return "src_path";
    case OverrideSource::Kind::LocalKpar: return "kpar_path";
    case OverrideSource::Kind::RemoteKpar: return "remote_kpar";
    case OverrideSource::Kind::RemoteSrc: return "remote_src";
    case OverrideSource::Kind::RemoteGit: return "remote_git";
    }
    platform::unreachable("override source kind");
}

platform::toml::Decoded<OverrideSource> deserialize_config_source(platform::toml::Item value) {
    if (value.is_table()) {
        for (const auto kind : kKindsInMatchOrder) {
            const auto entry = value.get(override_source_key(kind));
            if (!entry) continue;
            // A key whose value is not a string does not fail the read; the loop goes on, so `{
            // editable = 1, src_path = "a" }` gives a local source `a`.
            if (const std::string* text = entry->as_string()) return OverrideSource{kind, *text};
        }
    } else if (value.is_array() && value.size() == 1) {
        // A one-field record may also be written by position.
        if (const std::string* text = value[0].as_string())
            return OverrideSource{OverrideSource::Kind::Editable, *text};
    }
    // An empty table, an array of two strings and a bare string all end here.
    return std::unexpected(platform::toml::untagged_mismatch(value, "OverrideSource"));
}

platform::toml::Value override_source_to_inline_table(const OverrideSource& source) {
    platform::toml::Table table;
    table.insert_or_assign(std::string(override_source_key(source.kind)), platform::toml::Value(source.text));
    return platform::toml::Value(std::move(table));
}

} // namespace bundra::config
