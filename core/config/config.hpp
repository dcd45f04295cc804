#pragma once

#include "core/config/override_source.hpp"

#include <optional>
#include <string>
#include <vector>

namespace bundra::config {

// One `[[index]]` entry of `bundra.toml`. The URL is checked only when the index locations of an
// operation are built.
struct Index {
    std::optional<std::string> name;
    std::string url;
    bool is_default = false; // the `default` key

    friend bool operator==(const Index&, const Index&) = default;
};

// One `[[project]]` entry: the identifiers it applies to, as written, and where to take it from.
struct ConfigProject {
    std::vector<std::string> identifiers;
    std::vector<OverrideSource> sources;

    friend bool operator==(const ConfigProject&, const ConfigProject&) = default;
};

// What the configuration files say, in the order the files were read. Entries are never merged.
struct Config {
    std::vector<Index> index;
    std::vector<ConfigProject> project;

    friend bool operator==(const Config&, const Config&) = default;
};

// `first`'s entries, then `second`'s.
Config extend_config(Config first, Config second);

} // namespace bundra::config
