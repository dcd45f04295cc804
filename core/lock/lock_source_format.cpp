/*
 * Converts a lock's `Source` to the inline TOML table that stands for it, reads such a table back,
 * and ranks two sources. Writing and ranking dispatch on the held variant through the overload
 * sets `to_inline_table` and `same_variant_order`; reading has no tag to dispatch on, so
 * `match_variant` tries one set of keys after another. The key names appear in the writer, the
 * reader and `kSourceKeys`, and the three must agree for a written source to be read back without
 * warnings.
 */
#include "core/lock/lock_source_format.hpp"

#include "platform/fs/path.hpp"
#include "platform/toml/toml_writer.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fmt/format.h>
#include <optional>
#include <utility>

namespace bundra::lock {
namespace {

using platform::toml::Item;

// Each key that `match_variant` looks up, once, even where variants share it: `checksum` serves
// two of them, `kpar_size` and `kpar_digest` three. A key left out would still be read but
// reported as unknown.
constexpr std::array kSourceKeys = {
    std::string_view("editable"),    std::string_view("src_path"),   std::string_view("checksum"),
    std::string_view("kpar_path"),   std::string_view("kpar_size"),  std::string_view("kpar_digest"),
    std::string_view("remote_kpar"), std::string_view("index_kpar"), std::string_view("remote_src"),
    std::string_view("remote_git"),
};

// The key goes out as it is, so it must be a valid bare TOML key, as the literals passed here are;
// only the text is rendered.
std::string entry(std::string_view key, std::string_view text) {
    return fmt::format("{} = {}", key, platform::toml::render_string(text));
}

// Entries come already formatted: `a = "x"` and `b = 2` give `{ a = "x", b = 2 }`.
std::string inline_table(std::initializer_list<std::string> entries) {
    std::string out = "{ ";
    bool first = true;
    for (const auto& e : entries) {
        // The comma goes before every entry but the first, since TOML 1.0 allows no trailing comma
        // in an inline table.
        if (!first) out += ", ";
        out += e;
        first = false;
    }
    return out + " }";
}

// Shared by the three archive variants, which differ only in the key of their location.
std::string archive_table(std::string_view key, std::string_view location, std::uint64_t size,
                          std::string_view digest) {
    return inline_table({entry(key, location), fmt::format("kpar_size = {}", size), entry("kpar_digest", digest)});
}

// A missing key and a value of another type both give nothing, so the caller can go on to the next
// variant instead of failing.
std::optional<std::string> text_at(Item table, std::string_view key) {
    const auto value = table.get(key);
    if (!value) return std::nullopt;
    if (const std::string* text = value->as_string()) return *text;
    return std::nullopt;
}

// A TOML integer is signed 64-bit, so every non-negative one is a size.
std::optional<std::uint64_t> size_at(Item table) {
    const auto value = table.get("kpar_size");
    if (!value) return std::nullopt;
    const auto number = value->as_integer();
    // The sign is checked before the cast, which would turn -1 into 18446744073709551615.
    if (!number || *number < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*number);
}

struct Archive {
    std::string location;
    std::uint64_t size;
    std::string digest;
};

// All three parts or nothing: a table with `kpar_path` and `kpar_size` but no `kpar_digest` is no
// archive.
std::optional<Archive> archive_at(Item table, std::string_view key) {
    auto location = text_at(table, key);
    const auto size = size_at(table);
    auto digest = text_at(table, "kpar_digest");
    if (!location || !size || !digest) return std::nullopt;
    return Archive{std::move(*location), *size, std::move(*digest)};
}

// The order of the tests decides when a table fits several variants: one with both `editable` and
// `remote_git` becomes `Editable`.
std::optional<Source> match_variant(Item table) {
    if (auto path = text_at(table, "editable")) return Source{Source::Editable{std::move(*path)}};
    // Without a `checksum` the path alone does not match and the later tests still run: `{
    // src_path = "a", remote_git = "u" }` ends as `RemoteGit`.
    if (auto path = text_at(table, "src_path"))
        if (auto checksum = text_at(table, "checksum"))
            return Source{Source::LocalSrc{std::move(*path), std::move(*checksum)}};
    if (auto a = archive_at(table, "kpar_path"))
        return Source{Source::LocalKpar{std::move(a->location), a->size, std::move(a->digest)}};
    if (auto a = archive_at(table, "remote_kpar"))
        return Source{Source::RemoteKpar{std::move(a->location), a->size, std::move(a->digest)}};
    if (auto a = archive_at(table, "index_kpar"))
        return Source{Source::IndexKpar{std::move(a->location), a->size, std::move(a->digest)}};
    if (auto url = text_at(table, "remote_src"))
        if (auto checksum = text_at(table, "checksum"))
            return Source{Source::RemoteSrc{std::move(*url), std::move(*checksum)}};
    if (auto url = text_at(table, "remote_git")) return Source{Source::RemoteGit{std::move(*url)}};
    return std::nullopt;
}

std::weak_ordering path_order(std::string_view a, std::string_view b) { return platform::fs::compare_paths(a, b); }
// Compares bytes as unsigned values, whatever the locale, so `Z` comes before `a`.
std::weak_ordering text_order(std::string_view a, std::string_view b) { return a <=> b; }

// Fields compared in turn; the first difference decides.
std::weak_ordering then(std::weak_ordering first, auto&& rest) {
    // `rest` runs only on a tie: with equal locations and sizes 10 and 20 the sizes decide, and
    // the digests are not compared.
    return first != 0 ? first : std::weak_ordering(rest());
}

// One overload per variant; `source_order` calls them only with two sources of the same one.
std::weak_ordering same_variant_order(const Source::Editable& a, const Source::Editable& b) {
    return path_order(a.editable, b.editable);
}
std::weak_ordering same_variant_order(const Source::LocalSrc& a, const Source::LocalSrc& b) {
    return then(path_order(a.src_path, b.src_path), [&] { return text_order(a.checksum, b.checksum); });
}
std::weak_ordering same_variant_order(const Source::LocalKpar& a, const Source::LocalKpar& b) {
    // The size is compared as a number, so 9 comes before 10, which text order would reverse.
    return then(path_order(a.kpar_path, b.kpar_path), [&] {
        return then(a.kpar_size <=> b.kpar_size, [&] { return text_order(a.kpar_digest, b.kpar_digest); });
    });
}
// The URLs are passed apart because their field has another name in each type. `LocalKpar` stays
// out of this template, since its location is a path and needs `path_order`.
template <class Remote>
std::weak_ordering remote_archive_order(const Remote& a, const Remote& b, std::string_view url_a,
                                        std::string_view url_b) {
    return then(text_order(url_a, url_b), [&] {
        return then(a.kpar_size <=> b.kpar_size, [&] { return text_order(a.kpar_digest, b.kpar_digest); });
    });
}
std::weak_ordering same_variant_order(const Source::RemoteKpar& a, const Source::RemoteKpar& b) {
    return remote_archive_order(a, b, a.remote_kpar, b.remote_kpar);
}
std::weak_ordering same_variant_order(const Source::IndexKpar& a, const Source::IndexKpar& b) {
    return remote_archive_order(a, b, a.index_kpar, b.index_kpar);
}
std::weak_ordering same_variant_order(const Source::RemoteSrc& a, const Source::RemoteSrc& b) {
    return then(text_order(a.remote_src, b.remote_src), [&] { return text_order(a.checksum, b.checksum); });
}
std::weak_ordering same_variant_order(const Source::RemoteGit& a, const Source::RemoteGit& b) {
    return text_order(a.remote_git, b.remote_git);
}

std::string to_inline_table(const Source::Editable& s) { return inline_table({entry("editable", s.editable)}); }
std::string to_inline_table(const Source::LocalSrc& s) {
    return inline_table({entry("src_path", s.src_path), entry("checksum", s.checksum)});
}
std::string to_inline_table(const Source::LocalKpar& s) {
    return archive_table("kpar_path", s.kpar_path, s.kpar_size, s.kpar_digest);
}
std::string to_inline_table(const Source::RemoteKpar& s) {
    return archive_table("remote_kpar", s.remote_kpar, s.kpar_size, s.kpar_digest);
}
std::string to_inline_table(const Source::IndexKpar& s) {
    return archive_table("index_kpar", s.index_kpar, s.kpar_size, s.kpar_digest);
}
std::string to_inline_table(const Source::RemoteSrc& s) {
    return inline_table({entry("remote_src", s.remote_src), entry("checksum", s.checksum)});
}
std::string to_inline_table(const Source::RemoteGit& s) { return inline_table({entry("remote_git", s.remote_git)}); }

} // namespace

std::string lock_source_to_inline_table(const Source& source) {
    return std::visit([](const auto& s) { return to_inline_table(s); }, source.variant);
}

platform::toml::Decoded<Source> read_lock_source(Item value) {
    if (value.is_table())
        if (auto source = match_variant(value)) return std::move(*source);
    // Reached both by a value that is no table and by a table that completes no variant.
    return std::unexpected(platform::toml::untagged_mismatch(value, "Source"));
}

bool is_lock_source_key(std::string_view key) {
    return std::find(kSourceKeys.begin(), kSourceKeys.end(), key) != kSourceKeys.end();
}

std::weak_ordering source_order(const Source& a, const Source& b) {
    // Settles different variants before the visit, where `std::get` would throw on them. The index
    // is the position in the variant's type list, so rearranging that list changes the canonical
    // order.
    if (a.variant.index() != b.variant.index()) return a.variant.index() <=> b.variant.index();
    return std::visit(
        [&b](const auto& left) -> std::weak_ordering {
            using V = std::decay_t<decltype(left)>;
            // Cannot throw: the indices are equal here, so `b` holds the same alternative as
            // `left`.
            return same_variant_order(left, std::get<V>(b.variant));
        },
        a.variant);
}

} // namespace bundra::lock
