/*
 * Reads and writes raw project info as JSON. Both decode overloads run the same record
 * description, which names each key, its field and whether it may be missing, while writing is
 * spelled out by hand. The two sides must therefore be changed together: a key written but not
 * described would be skipped on the next read. Nothing here judges the texts; a malformed version
 * or website passes through.
 */
#include "core/model/project_info_json.hpp"

#include "core/model/usage_json.hpp"
#include "platform/json/json_record.hpp"

namespace bundra::model {
namespace {

namespace json = platform::json;
using Info = InterchangeProjectInfoRaw;

// Built on the first call and shared from then on; initialisation of a local static is
// thread-safe. The order of the entries is the element order of the array form, so inserting one
// in the middle would shift every later field for such input.
const json::Record<Info>& info_record() {
    static const json::Record<Info> record("InterchangeProjectInfoG",
                                           {
                                               json::required("name", &Info::name),
                                               json::optional("publisher", &Info::publisher),
                                               json::optional("description", &Info::description),
                                               json::required("version", &Info::version),
                                               json::optional("license", &Info::license),
                                               json::defaulted("maintainer", &Info::maintainer),
                                               json::optional("website", &Info::website),
                                               json::defaulted("topic", &Info::topic),
                                               json::defaulted("usage", &Info::usage),
                                           });
    return record;
}

json::Result<Info> decode_info(json::Decoder& d) { return info_record().decode(d); }

void write_optional(json::Writer& writer, std::string_view key, const std::optional<std::string>& text) {
    // Only an absent value is left out; a present empty text is still written as an empty string.
    if (!text) return;
    writer.key(key);
    writer.string(*text);
}

void write_list(json::Writer& writer, std::string_view key, const std::vector<std::string>& items) {
    // The record marks these lists as defaulted, so leaving the key out still gives a file that
    // can be read back.
    if (items.empty()) return;
    writer.key(key);
    writer.begin_array();
    for (const auto& item : items)
        writer.string(item);
    writer.end_array();
}

} // namespace

json::Result<Info> decode_project_info(json::ByteSource& source) { return json::decode(source, decode_info); }

json::Result<Info> decode_project_info(std::string_view text) { return json::decode(text, decode_info); }

void write_json(json::Writer& writer, const Info& info) {
    writer.begin_object();
    writer.key("name");
    writer.string(info.name);
    write_optional(writer, "publisher", info.publisher);
    write_optional(writer, "description", info.description);
    writer.key("version");
    writer.string(info.version);
    write_optional(writer, "license", info.license);
    write_list(writer, "maintainer", info.maintainer);
    write_optional(writer, "website", info.website);
    write_list(writer, "topic", info.topic);
    // No key is written here, unlike for the other members, so emitting it is left to
    // serialize_usage_list. The emptiness test has to stay outside that call to keep an empty list
    // out of the file.
    if (!info.usage.empty()) serialize_usage_list(writer, info.usage);
    writer.end_object();
}

} // namespace bundra::model
