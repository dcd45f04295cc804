#pragma once

#include "platform/toml/toml_decode.hpp"
#include "platform/toml/toml_value.hpp"

#include <string>
#include <string_view>

namespace bundra::config {

// Where a `[[project]]` entry of `bundra.toml` takes its project from. Each kind holds one path
// or URL text, kept exactly as written.
struct OverrideSource {
    // Also the order in which a source table is matched.
    enum class Kind { Editable, LocalSrc, LocalKpar, RemoteKpar, RemoteSrc, RemoteGit };

    Kind kind;
    std::string text;

    friend bool operator==(const OverrideSource&, const OverrideSource&) = default;
};

// The key of a source table that names the kind: "editable", "src_path", …
std::string_view override_source_key(OverrideSource::Kind kind);

// Reads one element of `sources`: the first kind whose key holds a string wins, whatever else the
// table holds; an array of one string is an editable source.
platform::toml::Decoded<OverrideSource> deserialize_config_source(platform::toml::Item value);

// `{ key = "text" }`, rendered by the TOML writer's default form.
platform::toml::Value override_source_to_inline_table(const OverrideSource& source);

} // namespace bundra::config
