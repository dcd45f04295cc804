/*
 * Turns one TOML file into a QuarveConfig in three stages: read the text, parse it into a
 * document, then decode the root through a list of keys and readers. A failing stage ends the work
 * with a ConfigError that carries the path, of kind Read for the first stage and Parse for the
 * other two. A missing file is not a failure but an empty optional, so callers can decide what
 * absence means.
 */
#include "modeler/common/quarve_config.hpp"

#include "platform/fs/fs_ops.hpp"
#include "platform/toml/document.hpp"
#include "platform/toml/toml_record.hpp"

namespace quarve::common {
namespace {

namespace toml = platform::toml;
using toml::Presence;

// Keeps the table as plain TOML data, so no key inside it is checked here. The read_table check
// has to come first, because std::get throws when the value holds another type.
toml::Decoded<toml::Table> read_free_table(toml::Item value) {
    auto table = toml::read_table(value);
    if (!table) return std::unexpected(std::move(table.error()));
    return std::get<toml::Table>(table->to_value().data());
}

toml::Decoded<LspConfig> read_lsp_config(toml::Item value) {
    LspConfig lsp;
    auto read = toml::read_record(value, "struct LspConfig",
                                  {{"edit", Presence::Optional, toml::into(lsp.edit, toml::read_string)}});
    // A wrong type inside the section fails the section, and through decode_config the whole file.
    if (!read) return std::unexpected(std::move(read.error()));
    return lsp;
}

toml::Decoded<QuarveConfig> decode_config(toml::Item root) {
    QuarveConfig config;
    auto read =
        toml::read_record(root, "struct QuarveConfig",
                          {
                              {"include", Presence::Optional, toml::into(config.include, toml::read_string_list)},
                              {"exclude", Presence::Optional, toml::into(config.exclude, toml::read_string_list)},
                              {"viz", Presence::Optional, toml::into(config.viz, read_free_table)},
                              {"std", Presence::Optional, toml::into(config.std, toml::read_string)},
                              {"bundra-dir", Presence::Optional, toml::into(config.bundra_dir, toml::read_string)},
                              {"lsp", Presence::Optional, toml::into(config.lsp, read_lsp_config)},
                          });
    if (!read) return std::unexpected(std::move(read.error()));
    return config;
}

} // namespace

std::expected<std::optional<QuarveConfig>, ConfigError> read_config_file(std::string_view path) {
    auto text = platform::fs::fs_read_to_string(path);
    if (!text) {
        const auto& error = text.error().error();
        // Only NotFound counts as "no file". Any other error, such as a denied permission, is
        // reported, so that an existing file is not silently skipped.
        if (error.kind() == platform::ErrorKind::NotFound) return std::nullopt;
        return std::unexpected(ConfigError(ConfigError::Kind::Read, std::string(path), error.to_string()));
    }
    auto document = toml::Document::parse(std::move(*text));
    if (!document)
        return std::unexpected(ConfigError(ConfigError::Kind::Parse, std::string(path), document.error().message()));
    auto config = decode_config(document->root());
    if (!config)
        return std::unexpected(ConfigError(ConfigError::Kind::Parse, std::string(path), config.error().message()));
    return std::move(*config);
}

} // namespace quarve::common
