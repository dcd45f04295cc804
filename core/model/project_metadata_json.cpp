#include "core/model/project_metadata_json.hpp"

#include "platform/json/record.hpp"

namespace bundra::model {
namespace {

namespace json = platform::json;
using Metadata = InterchangeProjectMetadataRaw;
using Checksum = InterchangeProjectChecksumRaw;

const json::Record<Checksum>& checksum_record() {
    static const json::Record<Checksum> record(
        "InterchangeProjectChecksumRaw",
        {json::required("value", &Checksum::value), json::required("algorithm", &Checksum::algorithm)});
    return record;
}

const json::Record<Metadata>& metadata_record() {
    static const json::Record<Metadata> record("InterchangeProjectMetadataG",
                                               {
                                                   json::required("index", &Metadata::index),
                                                   json::required("created", &Metadata::created),
                                                   json::optional("metamodel", &Metadata::metamodel),
                                                   json::optional("includesDerived", &Metadata::includes_derived),
                                                   json::optional("includesImplied", &Metadata::includes_implied),
                                                   json::optional("checksum", &Metadata::checksum),
                                               });
    return record;
}

json::Result<Metadata> decode_metadata(json::Decoder& d) { return metadata_record().decode(d); }

void write_flag(json::Writer& writer, std::string_view key, std::optional<bool> flag) {
    if (!flag) return;
    writer.key(key);
    writer.boolean(*flag);
}

void write_index(json::Writer& writer, const json::OrderedMap<std::string>& index) {
    writer.key("index");
    writer.begin_object();
    for (const auto& [symbol, path] : index) {
        writer.key(symbol);
        writer.string(path);
    }
    writer.end_object();
}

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
    if (metadata.checksum) write_checksums(writer, *metadata.checksum);
    writer.end_object();
}

} // namespace bundra::model
