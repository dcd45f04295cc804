/*
 * Parses TOML text into a flat vector of nodes and hands out Items that name a node by its index.
 * Each Item lookup is checked against the document's current generation before a node is returned.
 */
#include "platform/toml/document.hpp"

#include "platform/error/internal_error.hpp"
#include "platform/toml/toml_parser.hpp"

namespace platform::toml {

std::expected<Document, TomlError> Document::parse(std::string text) {
    // Shared before parsing so that an error can hold the very text its span points into.
    auto shared = std::make_shared<const std::string>(std::move(text));
    std::vector<detail::Node> nodes;
    try {
        detail::Parser(*shared, nodes).parse_document();
    } catch (const detail::SyntaxFault& fault) {
        return std::unexpected(TomlError(fault.message, fault.span, shared));
    }
    return Document(std::move(shared), std::move(nodes));
}

Document::Document(std::shared_ptr<const std::string> text, std::vector<detail::Node> nodes)
    : text_(std::move(text)), nodes_(std::move(nodes)) {}

Item Document::root() const { return Item(*this, detail::root_node); }

const detail::Node& Document::node(detail::NodeId id, std::uint64_t generation) const {
    // The index alone is not enough: after an edit an old id may still be in range but name a
    // different node.
    if (generation != generation_ || id >= nodes_.size())
        throw InternalError("a TOML item was used after its document was edited");
    return nodes_[id];
}

const detail::Node& Document::checked(Item item) const {
    if (&item.document() != this) throw InternalError("a TOML item was passed to another document");
    return node(item.id_, item.generation_);
}

} // namespace platform::toml
