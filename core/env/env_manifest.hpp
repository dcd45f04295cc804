#pragma once

#include "platform/text/packed_texts.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::env {

// The only format version of `env.toml` that is read, and the one every new manifest gets.
inline constexpr std::string_view env_manifest_version = "0.1";

// The checksum an installing operation recorded for an entry; the variant says what was hashed
// and names the entry's key (`kpar_cksum`, `src_cksum`).
struct EnvProjectChecksum {
    enum class Kind { Kpar, Src };
    Kind kind = Kind::Src;
    std::string value{};

    friend bool operator==(const EnvProjectChecksum&, const EnvProjectChecksum&) = default;
};

// The text messages show for a checksum: "kpar:" or "src:", then the checksum.
std::string env_project_checksum_fmt(const EnvProjectChecksum& checksum);

// One installed project version, one `[[project]]` table. The field order is the key order of
// the written file.
struct EnvProject {
    std::optional<std::string> publisher{};
    std::string name{};
    std::string version{}; // as text: entries are matched on it byte for byte
    // Non-editable: relative to the environment directory. Editable: relative to the directory
    // that contains the environment directory, and it may climb out of it.
    std::string path{};
    // Packed: a manifest holds thousands of these lists, most of them one or a few short IRIs.
    platform::text::PackedTexts identifiers{};
    platform::text::PackedTexts usages{};
    bool editable = false;
    bool workspace = false;
    std::optional<EnvProjectChecksum> checksum{};

    friend bool operator==(const EnvProject&, const EnvProject&) = default;
};

// The whole of `env.toml`: the environment's only index of what it holds.
struct EnvManifest {
    std::string version{};
    std::vector<EnvProject> project{};

    friend bool operator==(const EnvManifest&, const EnvManifest&) = default;
};

// Version "0.1" and no entries.
EnvManifest new_env_manifest();

} // namespace bundra::env
