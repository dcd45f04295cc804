/*
 * Turns the text of a lockfile into a validated `Lock`. A lock already read from the program's own
 * layout goes straight to validation; other text is parsed as TOML, checked for its version,
 * searched for unknown keys and then decoded record by record. Unknown keys are only logged and do
 * not make the read fail here. Both ways end in `validated`, so a lock is returned only once
 * `validate_lock` has accepted it.
 */
#include "core/lock/lockfile_reader.hpp"

#include "core/lock/generated_lockfile.hpp"
#include "core/lock/lock_source_format.hpp"
#include "core/lock/log_targets.hpp"
#include "core/lock/validate_lock.hpp"

#include "platform/log/logger.hpp"
#include "platform/toml/document.hpp"
#include "platform/toml/toml_record.hpp"

#include <algorithm>
#include <array>
#include <fmt/format.h>
#include <string_view>

namespace bundra::lock {
namespace {

namespace toml = platform::toml;
using toml::Item;
using toml::Presence;

// Must name the same keys as the record in `read_project`: one missing here is read and yet
// reported as unknown, while one listed only here is ignored without a warning.
constexpr std::array kProjectKeys = {
    std::string_view("name"),        std::string_view("usages"),  std::string_view("version"),
    std::string_view("exports"),     std::string_view("sources"), std::string_view("publisher"),
    std::string_view("identifiers"),
};

bool is_project_key(std::string_view key) {
    return std::find(kProjectKeys.begin(), kProjectKeys.end(), key) != kProjectKeys.end();
}

// The name as it stands after its `=`, layout included: project with name ` "demo"`.
std::string project_label(Item project) {
    if (const auto name = project.get("name")) return fmt::format("project with name `{}`", name->decorated_text());
    return "project without name";
}

void warn_unknown_source_keys(Item sources, const std::string& label) {
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const Item source = sources[i];
        // Sources in another form are passed over without a warning; judging their shape is left
        // to `read_lock_source`. The table kind is asked only of a table.
        if (!source.is_table() || source.table_kind() != toml::TableKind::Inline) continue;
        for (const auto& entry : source.entries())
            if (!is_lock_source_key(entry.key))
                platform::log::warn(log_targets::lock, "unknown field `{}` in source for {} in lockfile", entry.key,
                                    label);
    }
}

void warn_unknown_project_keys(Item project) {
    // Built once per project, even if nothing turns out to be unknown, and shared by the warnings
    // about its own keys and those of its sources.
    const std::string label = project_label(project);
    for (const auto& entry : project.entries()) {
        if (!is_project_key(entry.key)) {
            platform::log::warn(log_targets::lock, "unknown field `{}` in {} in lockfile", entry.key, label);
        } else if (entry.key == "sources" && entry.value.is_array() && !entry.value.is_array_of_tables()) {
            warn_unknown_source_keys(entry.value, label);
        }
    }
}

// Only layouts the writer itself uses are looked into; the reading step copes with the rest.
void warn_unknown_keys(Item root) {
    // The walk serves only the log, so it is skipped when its warnings would not be shown; the
    // lock that is read does not depend on it.
    if (!platform::log::enabled(platform::log::Level::Warn, log_targets::lock)) return;
    for (const auto& entry : root.entries()) {
        if (entry.key == "lock_version") continue;
        if (entry.key != "project") {
            platform::log::warn(log_targets::lock, "unknown field `{}` in lockfile", entry.key);
        } else if (entry.value.is_array_of_tables()) {
            for (std::size_t i = 0; i < entry.value.size(); ++i)
                warn_unknown_project_keys(entry.value[i]);
        }
    }
}

toml::Decoded<std::vector<Source>> read_sources(Item value) { return toml::read_list(value, read_lock_source); }

// The readers store each value directly in `project` through `toml::into`, so it has to exist
// before the record is read and outlive that call.
toml::Decoded<Project> read_project(Item value) {
    Project project;
    auto read = toml::read_record(
        value, "struct Project",
        {
            {"publisher", Presence::Optional, toml::into(project.publisher, toml::read_string)},
            {"name", Presence::Required, toml::into(project.name, toml::read_string)},
            {"version", Presence::Required, toml::into(project.version, toml::read_string)},
            {"exports", Presence::Defaulted, toml::into(project.exports, toml::read_packed_string_list)},
            {"identifiers", Presence::Defaulted, toml::into(project.identifiers, toml::read_packed_string_list)},
            {"usages", Presence::Defaulted, toml::into(project.usages, toml::read_packed_string_list)},
            {"sources", Presence::Defaulted, toml::into(project.sources, read_sources)},
        });
    // `read` tells only success or failure. Returning here keeps a project that was filled in part
    // from reaching the caller.
    if (!read) return std::unexpected(std::move(read.error()));
    return project;
}

toml::Decoded<std::vector<Project>> read_projects(Item value) { return toml::read_list(value, read_project); }

// The version is read again, although `parse_lockfile` has checked it, because the lock keeps it
// as a field. The key is the singular `project`, as each project is a `[[project]]` table.
toml::Decoded<Lock> read_lock(Item root) {
    Lock lock;
    auto read =
        toml::read_record(root, "struct Lock",
                          {
                              {"lock_version", Presence::Required, toml::into(lock.lock_version, toml::read_string)},
                              {"project", Presence::Defaulted, toml::into(lock.projects, read_projects)},
                          });
    if (!read) return std::unexpected(std::move(read.error()));
    return lock;
}

// Takes the lock by value so that it can be moved into the result rather than copied.
std::expected<Lock, LockfileError> validated(Lock lock) {
    if (auto valid = validate_lock(lock); !valid)
        return std::unexpected(LockfileError(LockfileError::Validation{std::move(valid.error())}));
    return lock;
}

} // namespace

std::expected<Lock, LockfileError> parse_lockfile(std::string text) {
    // Done in a statement of its own, before the text is moved: within a single call the order of
    // the arguments is unspecified, and the text could be gone before it is read.
    std::optional<Lock> generated = read_generated_lockfile(text);
    return parse_lockfile(std::move(text), std::move(generated));
}

// `generated` must come from this same `text`, which is not looked at when a lock is given. An
// empty one means that the generated layout has been tried and did not fit.
std::expected<Lock, LockfileError> parse_lockfile(std::string text, std::optional<Lock> generated) {
    // The file as this program writes it needs no document; anything else gets the full reader.
    if (generated) return validated(std::move(*generated));
    auto document = toml::Document::parse(std::move(text));
    if (!document) return std::unexpected(LockfileError(LockfileError::Toml{std::move(document.error())}));
    const Item root = document->root();

    const auto version = root.get("lock_version");
    // A version that is not a string counts as missing: `lock_version = 1` without quotes gives
    // `MissingLockVersion`, just as no key does.
    const std::string* version_text = version ? version->as_string() : nullptr;
    if (!version_text) return std::unexpected(LockfileError(LockfileError::MissingLockVersion{}));
    // Compared as exact text, before anything else is decoded, so a lock of another version is
    // reported as unsupported and not as malformed.
    if (*version_text != kLockVersion)
        return std::unexpected(LockfileError(LockfileError::UnsupportedLockVersion{*version_text}));

    // Comes after the version check, so that a file of another version causes no warnings about
    // its keys, and before decoding, so that a misspelled key is logged even if its absence then
    // makes decoding fail.
    warn_unknown_keys(root);

    auto lock = read_lock(root);
    if (!lock) return std::unexpected(LockfileError(LockfileError::Deserialization{std::move(lock.error())}));
    return validated(std::move(*lock));
}

} // namespace bundra::lock
