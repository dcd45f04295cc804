/*
 * Edits the `[[project]]` entries of a configuration file to add or remove the source of one
 * project. Both operations read the file into a `toml::Document`, find the entry by IRI, change
 * the document in memory and write its whole text back in a single step. The same
 * `ConfigFileReach` has to be used for reading and writing, as it selects the matching pair of
 * file functions. `source_config_file` and `source_config_file_reach` give callers the path and
 * reach that belong together.
 */
#include "cli/commands/config_source_record.hpp"

#include "cli/commands/log_targets.hpp"
#include "core/project/project_file_reader.hpp"
#include "core/project/project_file_writer.hpp"
#include "platform/fs/fs_ops.hpp"
#include "platform/fs/path.hpp"
#include "platform/log/progress.hpp"
#include "platform/toml/document.hpp"
#include "platform/toml/toml_writer.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <string>

namespace bundra::cli {
namespace {

namespace fs = platform::fs;
namespace toml = platform::toml;

constexpr std::string_view project_key = "project";

// The project's file is read only where it would be written (its links within the project's
// write roots), so that nothing of a file it leads to elsewhere is shown in a parse error.
fs::FsResult<std::string> read_config_text(std::string_view config_path, ConfigFileReach reach) {
    if (reach == ConfigFileReach::WhereverNamed) return fs::fs_read_to_string(config_path);
    return project::read_project_file_text(config_path);
}

// The document to edit: the file's, or an empty one when there is no file yet.
std::expected<toml::Document, ConfigFileError> read_config_document(std::string_view config_path,
                                                                    ConfigFileReach reach) {
    auto metadata = fs::fs_metadata(config_path);
    if (!metadata) {
        // Only a missing file counts as a fresh start. Any other metadata error is returned, since
        // treating it as an empty document could lead to an existing file being overwritten.
        if (metadata.error().error().kind() != platform::ErrorKind::NotFound)
            return std::unexpected(ConfigFileError::Io{std::move(metadata.error())});
        platform::log::log_progress(log_targets::config_local_fs, "Creating",
                                    fmt::format("configuration file at `{}`", config_path));
        // Nothing is created on disk yet; the file appears when the edited text is written.
        return std::move(*toml::Document::parse(""));
    }
    if (!metadata->is_file()) return std::unexpected(ConfigFileError::NotAFile{std::string(config_path)});
    auto text = read_config_text(config_path, reach);
    if (!text) return std::unexpected(ConfigFileError::Io{std::move(text.error())});
    auto document = toml::Document::parse(std::move(*text));
    if (!document) return std::unexpected(ConfigFileError::TomlEdit{std::string(config_path), std::move(document.error())});
    return std::move(*document);
}

// Compares the IRI as exact text, without normalizing, so `urn:a` does not match `urn:A`. An entry
// whose `identifiers` is missing or not an array lists nothing, and items that are not strings are
// skipped.
bool lists_identifier(toml::Item entry, std::string_view iri) {
    const auto identifiers = entry.get("identifiers");
    if (!identifiers || !identifiers->is_array()) return false;
    for (std::size_t i = 0; i < identifiers->size(); ++i) {
        const std::string* text = (*identifiers)[i].as_string();
        if (text && *text == iri) return true;
    }
    return false;
}

// The `[[project]]` entry that lists `iri`, if any; the key must hold an array of tables.
std::expected<std::optional<toml::Item>, ConfigFileError> find_project_entry(const toml::Document& document,
                                                                            std::string_view iri) {
    const auto projects = document.root().get(project_key);
    if (!projects) return std::nullopt;
    // Adding has to stop here: a `[[project]]` table can't be appended when the key already holds
    // another kind of value.
    if (!projects->is_array_of_tables())
        return std::unexpected(ConfigFileError::InvalidProjects{"`project` should always be an array of tables"});
    for (std::size_t i = 0; i < projects->size(); ++i) {
        if (lists_identifier((*projects)[i], iri)) return (*projects)[i];
    }
    return std::nullopt;
}

// The index of the first `[[project]]` entry that lists `iri`; none without a `project` array
// of tables.
std::optional<std::size_t> project_entry_index(const toml::Document& document, std::string_view iri) {
    // Unlike the lookup for adding, a `project` key of another kind is no error here, because it
    // just means there is no entry to remove. The position is returned instead of the item since
    // removal works by index.
    const auto projects = document.root().get(project_key);
    if (!projects || !projects->is_array_of_tables()) return std::nullopt;
    for (std::size_t i = 0; i < projects->size(); ++i) {
        if (lists_identifier((*projects)[i], iri)) return i;
    }
    return std::nullopt;
}

// The writing side of `read_config_text`: the reach decides whether links are followed wherever
// they lead or only within the project's write roots.
std::expected<void, platform::fs::FsIoError> write_config_text(std::string_view config_path, std::string_view text,
                                                              ConfigFileReach reach) {
    if (reach == ConfigFileReach::WhereverNamed) return project::replace_named_file_content(config_path, text);
    return project::replace_file_content(config_path, text);
}

} // namespace

std::expected<void, ConfigFileError> add_project_source_to_config(std::string_view config_path, std::string_view iri,
                                                                  const config::OverrideSource& source,
                                                                  ConfigFileReach reach) {
    // Every step that can fail before the write works on the document in memory, so an early
    // return leaves the disk untouched.
    auto document = read_config_document(config_path, reach);
    if (!document) return std::unexpected(std::move(document.error()));
    auto entry = find_project_entry(*document, iri);
    if (!entry) return std::unexpected(std::move(entry.error()));

    const std::array sources{config::override_source_to_inline_table(source)};
    if (*entry) {
        // Replaces the `sources` value of the entry and leaves its other keys alone. The entry may
        // list several identifiers, and the new source then applies to all of them: with `urn:a`
        // and `urn:b` in one entry, adding a source for `urn:a` changes it for `urn:b` too.
        document->set_value(**entry, "sources", toml::render_multiline_array(sources));
    } else {
        // No entry lists the IRI, so a new one is built with two keys: `identifiers` holding just
        // this IRI, and `sources` holding just this source. On a missing file this entry becomes
        // the whole content.
        const std::array identifiers{toml::Value(iri)};
        toml::DocumentWriter body;
        body.key_multiline_array("identifiers", identifiers);
        body.key_multiline_array("sources", sources);
        document->append_array_table_entry({std::string(project_key)}, body.text());
    }

    platform::log::log_progress(log_targets::config_local_fs, "Adding",
                                fmt::format("source for `{}` to configuration file at `{}`", iri, config_path));
    if (auto written = write_config_text(config_path, document->text(), reach); !written)
        return std::unexpected(ConfigFileError::Io{std::move(written.error())});
    return {};
}

// No value means that the source is not to be recorded anywhere. The named file is tested first,
// which is why it wins over `no_config`.
std::optional<std::string> source_config_file(const GlobalOptions& globals, const std::string& project_dir) {
    if (globals.config_file) return *globals.config_file;
    if (globals.no_config) return std::nullopt;
    return fs::join(project_dir, "bundra.toml");
}

// Tests the same option that `source_config_file` tests first, so the wider reach is given only to
// a path the user named. The two functions must change together.
ConfigFileReach source_config_file_reach(const GlobalOptions& globals) {
    return globals.config_file ? ConfigFileReach::WhereverNamed : ConfigFileReach::ProjectRoots;
}

std::expected<void, ConfigFileError>
remove_project_source_from_config(std::string_view config_path, std::string_view iri, ConfigFileReach reach) {
    // Checked before reading, because `read_config_document` would take a missing file for an
    // empty document and announce that it is creating one.
    auto metadata = fs::fs_metadata(config_path);
    if (!metadata) {
        if (metadata.error().error().kind() == platform::ErrorKind::NotFound) return {};
        return std::unexpected(ConfigFileError::Io{std::move(metadata.error())});
    }
    auto document = read_config_document(config_path, reach);
    if (!document) return std::unexpected(std::move(document.error()));
    const auto index = project_entry_index(*document, iri);
    // Returns before any write, so a file without a matching entry is not rewritten.
    if (!index) return {};

    platform::log::log_progress(log_targets::config_local_fs, "Removing",
                                fmt::format("source for `{}` from configuration file at `{}`", iri, config_path));
    // The key can be dereferenced because an index was found, which requires an array of tables
    // under it. The whole entry goes, along with any other identifiers it lists; a later entry
    // with the same IRI stays and would need another call.
    document->remove_array_table_entry(*document->root().get(project_key), *index);
    // Only a text of zero length counts as empty. A remaining comment, or even a single newline,
    // keeps the file and takes the write below.
    if (document->text().empty()) {
        platform::log::log_progress(log_targets::config_local_fs, "Removing",
                                    fmt::format("empty configuration file at `{}`", config_path));
        if (auto removed = fs::fs_remove_file(config_path); !removed)
            return std::unexpected(ConfigFileError::Io{std::move(removed.error())});
        return {};
    }
    if (auto written = write_config_text(config_path, document->text(), reach); !written)
        return std::unexpected(ConfigFileError::Io{std::move(written.error())});
    return {};
}

} // namespace bundra::cli
