/*
 * Builds the text shown for a usage, raw or checked. A raw usage goes through a visit over the
 * `raw_text` overloads, while a checked one is tested form by form, because its path forms also
 * need the base. Resources and unknown usages of both kinds end in the same helpers and so read
 * alike.
 */
#include "core/model/usage_display.hpp"

#include "core/model/identifier_checks.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/text/utf8.hpp"

#include <fmt/format.h>

namespace bundra::model {
namespace {

using Raw = InterchangeProjectUsageRaw;
using Checked = InterchangeProjectUsage;

// `urn:x` with the constraint `^1.2` gives "IRI `urn:x` (^1.2)"; without a constraint the
// parentheses are left out.
std::string resource_text(std::string_view resource, const std::optional<std::string>& constraint) {
    if (!constraint) return fmt::format("IRI `{}`", resource);
    return fmt::format("IRI `{}` ({})", resource, *constraint);
}

// Never touches the file system beyond asking for the current directory; falls back to the
// joined path when it cannot be made absolute.
std::string absolute_display_path(std::string_view base, std::string_view path) {
    std::string joined = platform::fs::join(base, path);
    // An empty or already absolute path needs no current directory, so none is asked for.
    if (joined.empty() || platform::fs::is_absolute(joined)) return joined;
    auto current = platform::fs::fs_current_dir();
    // A current directory that is not valid UTF-8 would spoil the displayed text, so it is treated
    // like a failure to get one.
    if (!current || !platform::text::is_valid_utf8(*current)) return joined;
    // With `/` as separator, base `proj`, path `a` and current directory `/work`, the result is
    // `/work/proj/a`.
    return platform::fs::join(*current, joined);
}

std::string path_text(const std::string& publisher, const std::string& name, const std::string& path,
                      std::optional<std::string_view> base) {
    // Without a base a relative path could belong to any directory, so it is not joined to the
    // current one and the text says so.
    if (!base) return fmt::format("`{}/{}` from `{}` (base path unknown)", publisher, name, path);
    return fmt::format("`{}/{}` from `{}`", publisher, name, absolute_display_path(*base, path));
}

std::string raw_text(const Raw::Resource& u) { return resource_text(u.resource, u.version_constraint); }
std::string raw_text(const Raw::Directory& u) { return fmt::format("`{}/{}` from `{}`", u.publisher, u.name, u.dir); }
std::string raw_text(const Raw::KparPath& u) {
    return fmt::format("`{}/{}` in `{}`", u.publisher, u.name, u.kpar_path);
}
std::string raw_text(const Raw::Unknown& u) { return usage_error_fmt(u.object); }

} // namespace

std::string display_usage(const Raw& usage) {
    return std::visit([](const auto& form) { return raw_text(form); }, usage.form);
}

std::string display_usage(const Checked& usage, std::optional<std::string_view> base) {
    if (const auto* resource = std::get_if<Checked::Resource>(&usage.form)) {
        std::optional<std::string> constraint;
        // Turned back into text so that raw and checked resources share `resource_text`.
        if (resource->version_constraint) constraint = resource->version_constraint->to_string();
        return resource_text(resource->resource.as_str(), constraint);
    }
    if (const auto* dir = std::get_if<Checked::Directory>(&usage.form))
        return path_text(dir->publisher, dir->name, dir->dir, base);
    if (const auto* kpar = std::get_if<Checked::KparPath>(&usage.form))
        return path_text(kpar->publisher, kpar->name, kpar->kpar_path, base);
    // The other forms have returned above, so `std::get` finds `Unknown`. A form added to the
    // variant must be handled before this line, or it throws.
    return usage_error_fmt(std::get<Checked::Unknown>(usage.form).object);
}

std::string usage_error_fmt(const platform::json::Object& object) {
    return fmt::format("unrecognized usage with {}", usage_keys_text(object));
}

} // namespace bundra::model
