/*
 * Reads and writes raw project metadata as JSON. Decoding goes through two record descriptions,
 * one for the metadata and one for a single checksum, with custom decoders for the two maps so
 * that source paths can be screened while they are read. Writing is done by hand in the same key
 * order. Apart from that path screening the texts are not judged here, so a bad time, checksum or
 * metamodel still decodes.
 */
#include "core/model/project_metadata_json.hpp"

#include "platform/json/json_record.hpp"
#include "platform/text/control_escape.hpp"
#include "platform/text/debug_quote.hpp"

#include <fmt/format.h>

namespace bundra::model {
namespace {

namespace json = platform::json;
using Metadata = InterchangeProjectMetadataRaw;
using Checksum = InterchangeProjectChecksumRaw;

// Both members are required, so an entry with only a value or only an algorithm fails the whole
// decoding.
const json::Record<Checksum>& checksum_record() {
    static const json::Record<Checksum> record(
        "InterchangeProjectChecksumRaw",
        {json::required("value", &Checksum::value), json::required("algorithm", &Checksum::algorithm)});
    return record;
}

// Source paths become file names on install and are listed one per line: a control character in
// one could forge a line of such a listing, so the reading refuses it.
json::Result<void> check_source_path(const std::string& path) {
    if (!platform::text::has_control_character(path)) return {};
    // The path is known to hold a control character here, so the message shows it through
    // debug_quote and not as raw text.
    return std::unexpected(json::Error::data(fmt::format(
        "invalid value: string {}, expected a path without control characters", platform::text::debug_quote(path))));
}

json::Result<std::string> decode_source_path(json::Decoder& d) {
    auto path = d.string();
    if (!path) return path;
    if (auto checked = check_source_path(*path); !checked) return std::unexpected(checked.error());
    return path;
}

// In the index the source paths are the map's values, so the screening sits in the value decoder;
// the symbols, which are the keys, are not screened here.
json::Result<json::OrderedMap<std::string>> decode_index(json::Decoder& d) {
    return json::decode_map<std::string>(d, &decode_source_path);
}

// Tells three cases apart: a JSON null becomes an absent map, an empty object becomes a present
// empty map, and anything else must decode as a map of checksums.
json::Result<std::optional<json::OrderedMap<Checksum>>> decode_checksums(json::Decoder& d) {
    auto is_null = d.null();
    if (!is_null) return std::unexpected(is_null.error());
    if (*is_null) return std::nullopt;
    // Here the source paths are the keys, so the check is passed separately from the decoder of
    // the values.
    auto checksums = json::decode_checked_map<Checksum>(d, &decode_checksum, &check_source_path);
    if (!checksums) return std::unexpected(checksums.error());
    return std::optional(std::move(*checksums));
}

// Built once and shared by later calls. The member order should match write_json, and a member
// left out of this list would be lost on reading even if it is written.
const json::Record<Metadata>& metadata_record() {
    static const json::Record<Metadata> record("InterchangeProjectMetadataG",
                                               {
                                                   json::required("index", &Metadata::index, &decode_index),
                                                   json::required("created", &Metadata::created),
                                                   json::optional("metamodel", &Metadata::metamodel),
                                                   json::optional("includesDerived", &Metadata::includes_derived),
                                                   json::optional("includesImplied", &Metadata::includes_implied),
                                                   json::optional("checksum", &Metadata::checksum, &decode_checksums),
                                               });
    return record;
}

json::Result<Metadata> decode_metadata(json::Decoder& d) { return metadata_record().decode(d); }

// Keeps the three states of a flag: false is written as false, and only an absent flag leaves no
// key.
void write_flag(json::Writer& writer, std::string_view key, std::optional<bool> flag) {
    if (!flag) return;
    writer.key(key);
    writer.boolean(*flag);
}

// Writes the key even for an empty index, because the record requires it and a file without it
// could not be read back.
void write_index(json::Writer& writer, const json::OrderedMap<std::string>& index) {
    writer.key("index");
    writer.begin_object();
    for (const auto& [symbol, path] : index) {
        writer.key(symbol);
        writer.string(path);
    }
    writer.end_object();
}

// Expects a present map; the caller decides whether the key appears at all. Entries follow the
// map's order, so rewriting unchanged metadata does not shuffle them.
void write_checksums(json::Writer& writer, const json::OrderedMap<Checksum>& checksums) {
    writer.key("checksum");
    writer.begin_object();
    for (const auto& [path, checksum] : checksums) {
        writer.key(path);
        writer.begin_object();
        writer.key("value");
        writer.string(checksum.value);
        writer.key("algorithm");
        writer.string(checksum.algorithm);
        writer.end_object();
    }
    writer.end_object();
}

} // namespace

json::Result<Checksum> decode_checksum(json::Decoder& d) { return checksum_record().decode(d); }

json::Result<Metadata> decode_project_metadata(json::ByteSource& source) {
    return json::decode(source, decode_metadata);
}

json::Result<Metadata> decode_project_metadata(std::string_view text) { return json::decode(text, decode_metadata); }

void write_json(json::Writer& writer, const Metadata& metadata) {
    writer.begin_object();
    write_index(writer, metadata.index);
    writer.key("created");
    writer.string(metadata.created);
    if (metadata.metamodel) {
        writer.key("metamodel");
        writer.string(*metadata.metamodel);
    }
    write_flag(writer, "includesDerived", metadata.includes_derived);
    write_flag(writer, "includesImplied", metadata.includes_implied);
    // Tests for presence and not for emptiness, so an empty map is written as an empty object and
    // reads back as present.
    if (metadata.checksum) write_checksums(writer, *metadata.checksum);
    writer.end_object();
}

} // namespace bundra::model
