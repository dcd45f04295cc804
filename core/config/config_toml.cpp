/*
 * Turns the text of a configuration file into a Config by parsing it into a document and then
 * decoding nested records from the root down. Each record reader fills a local value through a
 * table of key, presence and target field, and list readers call the record readers for their
 * elements. A failure at the document or root level is returned in place of the Config.
 */
#include "core/config/config_toml.hpp"

#include "platform/toml/document.hpp"
#include "platform/toml/toml_record.hpp"

namespace bundra::config {
namespace {

using platform::toml::Decoded;
using platform::toml::into;
using platform::toml::Item;
using platform::toml::Presence;
using platform::toml::read_list;
using platform::toml::read_record;

// Pairs the outcome of a record read with the value it filled. On failure the value, perhaps only
// partly filled, is dropped and just the error goes on.
template <class T>
Decoded<T> finished(std::expected<void, platform::toml::TomlError> read, T value) {
    if (!read) return std::unexpected(std::move(read.error()));
    return value;
}

Decoded<Index> read_index(Item value) {
    Index index;
    auto read = read_record(value, "struct Index",
                            {{"name", Presence::Optional, into(index.name, platform::toml::read_string)},
                             {"url", Presence::Required, into(index.url, platform::toml::read_string)},
                             {"default", Presence::Defaulted, into(index.is_default, platform::toml::read_bool)}});
    // The record must be read in a statement of its own before this call, since `index` is moved
    // from here.
    return finished(std::move(read), std::move(index));
}

Decoded<std::vector<OverrideSource>> read_sources(Item value) { return read_list(value, deserialize_config_source); }

Decoded<ConfigProject> read_project(Item value) {
    ConfigProject project;
    auto read =
        read_record(value, "struct ConfigProject",
                    {{"identifiers", Presence::Defaulted, into(project.identifiers, platform::toml::read_string_list)},
                     {"sources", Presence::Defaulted, into(project.sources, read_sources)}});
    return finished(std::move(read), std::move(project));
}

} // namespace

std::expected<Config, platform::toml::TomlError> parse_config_toml(std::string text) {
    auto document = platform::toml::Document::parse(std::move(text));
    if (!document) return std::unexpected(std::move(document.error()));
    Config config;
    // The root is read as a record like the nested ones, so its two lists start out empty in
    // `config`.
    auto read = read_record(
        document->root(), "struct Config",
        {{"index", Presence::Defaulted, into(config.index, [](Item v) { return read_list(v, read_index); })},
         {"project", Presence::Defaulted, into(config.project, [](Item v) { return read_list(v, read_project); })}});
    return finished(std::move(read), std::move(config));
}

} // namespace bundra::config
