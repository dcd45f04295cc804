#pragma once

#include "core/lock/source.hpp"

#include "platform/toml/toml_decode.hpp"

#include <compare>
#include <string>
#include <string_view>

namespace bundra::lock {

// `{ src_path = "…", checksum = "…" }`: the variant's keys in field order. No tag: the keys tell
// the variant. `kpar_size` is written in decimal as it is; the lockfile writer refuses a size the
// file cannot hold before it gets here.
std::string lock_source_to_inline_table(const Source& source);

// A table read by the untagged rule: the first variant (in declaration order) whose keys are all
// present with values of their types wins; other keys are ignored. Otherwise "data did not match
// any variant of untagged enum Source" at the value.
platform::toml::Decoded<Source> read_lock_source(platform::toml::Item value);

// Whether `key` belongs to some variant; the reader warns about the others.
bool is_lock_source_key(std::string_view key);

// The canonical order: variant first, then the fields in declaration order. Paths compare by
// components, so `a//b` and `a/./b` are equivalent here although their texts differ.
std::weak_ordering source_order(const Source& a, const Source& b);

} // namespace bundra::lock
