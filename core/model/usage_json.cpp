/*
 * Reads a usage from JSON into the first form that fits, and writes usages back. Decoding first
 * tries a direct reader for plain resource usages; when that refuses, the whole object is read and
 * `classify` tries resource, directory and KPAR path in that order before settling for unknown.
 * Both routes must agree on what the direct reader accepts. An object already in memory goes
 * straight to `classify`, with no key marked as repeated.
 */
#include "core/model/usage_json.hpp"

#include <array>
#include <bitset>

namespace bundra::model {
namespace {

namespace json = platform::json;
using Raw = InterchangeProjectUsageRaw;

// The keys that the known forms read; a form is refused when one of its keys is repeated.
constexpr std::array<std::string_view, 6> kFormKeys = {"resource", "versionConstraint", "dir",
                                                       "kparPath", "publisher",         "name"};
using RepeatedKeys = std::bitset<kFormKeys.size()>;

// Gives the size of `kFormKeys` for a key that no form reads. Compare against it before using the
// index of an arbitrary key, because `bitset::set` and `bitset::test` throw past the end.
std::size_t form_key_index(std::string_view key) {
    for (std::size_t i = 0; i < kFormKeys.size(); ++i) {
        if (kFormKeys[i] == key) return i;
    }
    return kFormKeys.size();
}

// An object whose members are all kept; repeated form keys are noted.
struct ReadObject {
    json::Object object;
    RepeatedKeys repeated;
};

json::Result<ReadObject> read_object(json::Decoder& d) {
    ReadObject read;
    auto visited = json::decode_members(d, [&](std::string& key) -> json::Result<void> {
        auto value = d.value();
        if (!value) return std::unexpected(value.error());
        const std::size_t index = form_key_index(key);
        // Has to run before the insert, after which `contains` would be true for a first
        // occurrence too. With two `dir` members, the second sets the bit and its value then
        // replaces the first.
        if (index < kFormKeys.size() && read.object.contains(key)) read.repeated.set(index);
        read.object.insert_or_assign(std::move(key), std::move(*value));
        return {};
    });
    if (!visited) return std::unexpected(visited.error());
    return read;
}

// The text of a form key that is present once and holds a string.
const std::string* single_string(const ReadObject& read, std::string_view key) {
    // `key` must be one of `kFormKeys`; `test` throws for the index of any other.
    if (read.repeated.test(form_key_index(key))) return nullptr;
    const json::Value* value = read.object.find(key);
    // The pointer leads into `read`, so it is valid only while that object lives and is not
    // changed.
    return value && value->is_string() ? &value->as_string() : nullptr;
}

std::optional<Raw> as_resource(const ReadObject& read) {
    const std::string* resource = single_string(read, "resource");
    if (!resource) return std::nullopt;
    // Only the two keys of this form matter: a repeated `name` beside a single `resource` does not
    // stop the usage from being a resource.
    if (read.repeated.test(form_key_index("versionConstraint"))) return std::nullopt;
    // Looked up directly rather than with `single_string`, whose null result would not tell an
    // absent member from one of the wrong type. Absent and null both mean no constraint, while a
    // number refuses the form.
    const json::Value* constraint = read.object.find("versionConstraint");
    if (!constraint || constraint->is_null()) return Raw{Raw::Resource{*resource, std::nullopt}};
    if (!constraint->is_string()) return std::nullopt;
    return Raw{Raw::Resource{*resource, constraint->as_string()}};
}

// A path form: the path key, "publisher" and "name", all strings.
template <class Form>
std::optional<Raw> as_path_form(const ReadObject& read, std::string_view path_key) {
    const std::string* path = single_string(read, path_key);
    const std::string* publisher = single_string(read, "publisher");
    const std::string* name = single_string(read, "name");
    // Other members do not stop the form from matching, but they are not carried into it, so
    // writing the usage later leaves them out.
    if (!path || !publisher || !name) return std::nullopt;
    return Raw{Form{*path, *publisher, *name}};
}

// The order decides when several forms fit: an object with a string `resource` and a full set of
// `dir`, `publisher` and `name` becomes a resource. The forms tried first copy their strings, so
// the object is still whole when it is moved into `Unknown`.
Raw classify(ReadObject read) {
    if (auto resource = as_resource(read)) return std::move(*resource);
    if (auto directory = as_path_form<Raw::Directory>(read, "dir")) return std::move(*directory);
    if (auto kpar = as_path_form<Raw::KparPath>(read, "kparPath")) return std::move(*kpar);
    return Raw{Raw::Unknown{std::move(read.object)}};
}

void write_members(json::Writer& writer, const Raw::Resource& usage) {
    writer.key("resource");
    writer.string(usage.resource);
    // An absent constraint is left out, so a `versionConstraint` that was read as null is gone
    // after writing.
    if (usage.version_constraint) {
        writer.key("versionConstraint");
        writer.string(*usage.version_constraint);
    }
}

// The members come out in this fixed order, whatever order they were read in.
void write_path_members(json::Writer& writer, std::string_view path_key, const std::string& path,
                        const std::string& publisher, const std::string& name) {
    writer.key(path_key);
    writer.string(path);
    writer.key("publisher");
    writer.string(publisher);
    writer.key("name");
    writer.string(name);
}

void write_members(json::Writer& writer, const Raw::Directory& usage) {
    write_path_members(writer, "dir", usage.dir, usage.publisher, usage.name);
}
void write_members(json::Writer& writer, const Raw::KparPath& usage) {
    write_path_members(writer, "kparPath", usage.kpar_path, usage.publisher, usage.name);
}
// Writes back each member the object holds, known or not. A key repeated in the input was merged
// on reading and comes out once, with its last value.
void write_members(json::Writer& writer, const Raw::Unknown& usage) {
    for (const auto& [key, value] : usage.object) {
        writer.key(key);
        writer.value(value);
    }
}

// The usual usage, `resource` with an optional `versionConstraint` (a string or null) and nothing
// else, read straight into its form; anything else is refused here and read by `classify`, which
// gives the same form for what this accepts.
json::Result<Raw> read_plain_resource(json::Decoder& d) {
    std::optional<std::string> resource;
    // The outer optional records that the key was seen, the inner one whether it held a text. A
    // null followed by a second `versionConstraint` is therefore still refused as a repeat.
    std::optional<std::optional<std::string>> constraint;
    const auto other_form = [] { return std::unexpected(json::Error::data("not a plain resource usage")); };
    auto visited = json::decode_members(d, [&](const std::string& key) -> json::Result<void> {
        // A second `resource` fails this test and is refused by the check below, since its key is
        // not `versionConstraint`.
        if (key == "resource" && !resource) {
            auto text = d.string();
            if (!text) return std::unexpected(text.error());
            resource = std::move(*text);
            return {};
        }
        if (key != "versionConstraint" || constraint) return other_form();
        // False means that the value is something other than null, which is then read as a string.
        auto null = d.null();
        if (!null) return std::unexpected(null.error());
        if (*null) {
            // Fills the outer optional with an empty inner one; assigning `std::nullopt` would
            // clear the outer one and forget that the key was seen.
            constraint.emplace();
            return {};
        }
        auto text = d.string();
        if (!text) return std::unexpected(text.error());
        constraint.emplace(std::move(*text));
        return {};
    });
    if (!visited) return std::unexpected(visited.error());
    // Reached with an empty object or one that holds only `versionConstraint`.
    if (!resource) return other_form();
    return Raw{Raw::Resource{std::move(*resource), constraint ? std::move(*constraint) : std::nullopt}};
}

} // namespace

json::Result<Raw> decode_usage(json::Decoder& d) {
    // The reader that takes any object has to come last; placed first, it would leave the direct
    // reader without use.
    return json::decode_untagged<Raw>(d, "InterchangeProjectUsageG",
                                      {[](json::Decoder& entry) { return read_plain_resource(entry); },
                                       [](json::Decoder& entry) -> json::Result<Raw> {
                                           auto read = read_object(entry);
                                           if (!read) return std::unexpected(read.error());
                                           return classify(std::move(*read));
                                       }});
}

// Works on a copy, so the caller's object stays as it is. As no key counts as repeated here, an
// object that decoding left as unknown because of a second `dir` can come out as a directory
// usage.
Raw usage_from_json_object(const json::Object& object) { return classify(ReadObject{object, {}}); }

void write_usage(json::Writer& writer, const Raw& usage) {
    writer.begin_object();
    std::visit([&](const auto& form) { write_members(writer, form); }, usage.form);
    writer.end_object();
}

void serialize_usage_list(json::Writer& writer, const std::vector<Raw>& usages) {
    writer.key("usage");
    // An empty list still gives the key with an empty array.
    writer.begin_array();
    for (const auto& usage : usages)
        write_usage(writer, usage);
    writer.end_array();
}

} // namespace bundra::model
