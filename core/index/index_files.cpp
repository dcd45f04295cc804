/*
 * Converts `index.json` and `versions.json` between bytes and structs. Reading goes through static
 * records that tie each key to a member and, where needed, to a decoder; writing is spelled out by
 * hand in `write_json`. A key added or renamed therefore has to change in both places. Readers and
 * writers share the status word tables, which are indexed by the enum values.
 */
#include "core/index/index_files.hpp"

#include "core/model/json_text.hpp"
#include "core/model/usage_json.hpp"
#include "platform/json/json_record.hpp"

#include <fmt/format.h>

#include <array>
#include <limits>

namespace bundra::index {
namespace {

namespace json = platform::json;

// The position of a word is the value of its enumerator, in `decode_status` as in `status_word`.
// Reordering either side alone would silently turn one status into another.
constexpr std::array<std::string_view, 2> kProjectWords{"available", "removed"};
// A new enumerator needs its word here too, or `status_word` would index past the end of the
// array.
constexpr std::array<std::string_view, 3> kVersionWords{"available", "yanked", "removed"};

// Makes the tail of the error text: "`available` or `removed`" for two words, "one of `available`,
// `yanked`, `removed`" for three.
std::string expected_words(std::span<const std::string_view> words) {
    if (words.size() == 2) return fmt::format("`{}` or `{}`", words[0], words[1]);
    std::string text = "one of ";
    for (std::size_t i = 0; i < words.size(); ++i)
        text += fmt::format("{}`{}`", i == 0 ? "" : ", ", words[i]);
    return text;
}

// A status is a string and nothing else: the writers never produce another form, so a reader
// that took one would let a damaged file pass.
template <class Status, std::size_t N>
json::Result<Status> decode_status(json::Decoder& d, const std::array<std::string_view, N>& words) {
    auto word = d.string();
    if (!word) return std::unexpected(word.error());
    // The comparison is exact, so `Removed` is refused. The matching index becomes the enum value:
    // `removed` is 1 among the project words but 2 among the version words.
    for (std::size_t i = 0; i < N; ++i) {
        if (words[i] == *word) return static_cast<Status>(i);
    }
    return std::unexpected(json::Error::data(fmt::format("unknown variant `{}`, expected {}", *word,
                                                         expected_words(std::span<const std::string_view>(words)))));
}

json::Result<ProjectStatus> decode_project_status(json::Decoder& d) {
    return decode_status<ProjectStatus>(d, kProjectWords);
}

json::Result<VersionStatus> decode_version_status(json::Decoder& d) {
    return decode_status<VersionStatus>(d, kVersionWords);
}

json::Result<std::uint64_t> decode_kpar_size(json::Decoder& d) {
    // The lower bound 1 refuses zero, so a size of 0 can only belong to an entry that was not read
    // from a file.
    return d.unsigned_integer("a nonzero u64", 1, std::numeric_limits<std::uint64_t>::max());
}

const json::Record<IndexProject>& index_project_record() {
    // Built on the first call and shared afterwards. The order of the fields matters, because an
    // object may also be given as an array of its values in that order.
    static const json::Record<IndexProject> record(
        "IndexProject", {json::required("iri", &IndexProject::iri),
                         json::defaulted("status", &IndexProject::status, decode_project_status)});
    return record;
}

const json::Record<VersionEntry>& version_entry_record() {
    // `usage` takes no decoder of its own here, whereas the size and the status need one for their
    // range and their words. A missing `status` leaves the member at `Available`, which is what
    // the writer's omission stands for.
    static const json::Record<VersionEntry> record(
        "VersionEntry",
        {json::required("version", &VersionEntry::version), json::required("usage", &VersionEntry::usage),
         json::required("kpar_size", &VersionEntry::kpar_size, decode_kpar_size),
         json::required("kpar_digest", &VersionEntry::kpar_digest),
         json::defaulted("status", &VersionEntry::status, decode_version_status)});
    return record;
}

} // namespace

// Has to stay outside the unnamed namespace, since the `Decode` specialisation in the header calls
// it.
json::Result<IndexProject> decode_index_project(json::Decoder& d) { return index_project_record().decode(d); }

json::Result<VersionEntry> decode_version_entry(json::Decoder& d) { return version_entry_record().decode(d); }

namespace {

const json::Record<IndexJson>& index_json_record() {
    // The key is required: `{"projects":[]}` is an index without projects, but `{}` is an error.
    static const json::Record<IndexJson> record("IndexJson", {json::required("projects", &IndexJson::projects)});
    return record;
}

const json::Record<VersionsJson>& versions_json_record() {
    static const json::Record<VersionsJson> record("VersionsJson",
                                                   {json::required("versions", &VersionsJson::versions)});
    return record;
}

} // namespace

// The view refers to a string literal, so it stays valid for the whole run. The status must be one
// of the declared enumerators, as the index is not checked.
std::string_view status_word(ProjectStatus status) { return kProjectWords[static_cast<std::size_t>(status)]; }

std::string_view status_word(VersionStatus status) { return kVersionWords[static_cast<std::size_t>(status)]; }

json::Result<IndexJson> parse_index_json(std::string_view bytes) {
    return json::decode(bytes, [](json::Decoder& d) { return index_json_record().decode(d); });
}

json::Result<VersionsJson> parse_versions_json(std::string_view bytes) {
    return json::decode(bytes, [](json::Decoder& d) { return versions_json_record().decode(d); });
}

json::Result<IndexJson> parse_local_index_json(std::string_view bytes) {
    // Only zero bytes count as empty; a file holding just a line feed goes on to the parser and
    // fails there.
    if (bytes.empty()) return IndexJson{};
    return parse_index_json(bytes);
}

json::Result<VersionsJson> parse_local_versions_json(std::string_view bytes) {
    if (bytes.empty()) return VersionsJson{};
    return parse_versions_json(bytes);
}

void write_json(json::Writer& writer, const IndexJson& index) {
    writer.begin_object();
    writer.key("projects");
    writer.begin_array();
    for (const auto& project : index.projects) {
        writer.begin_object();
        writer.key("iri");
        writer.string(project.iri);
        // The default is left out, and the reader fills it in again, so the entry compares equal
        // after a round trip.
        if (project.status != ProjectStatus::Available) {
            writer.key("status");
            writer.string(status_word(project.status));
        }
        writer.end_object();
    }
    writer.end_array();
    writer.end_object();
}

void write_json(json::Writer& writer, const VersionsJson& versions) {
    writer.begin_object();
    writer.key("versions");
    writer.begin_array();
    for (const auto& entry : versions.versions) {
        writer.begin_object();
        writer.key("version");
        writer.string(entry.version);
        // No `writer.key` comes before this call, so the key `usage`, which the reader requires,
        // has to come from the callee.
        model::serialize_usage_list(writer, entry.usage);
        writer.key("kpar_size");
        // Written as held: an entry still at the default 0 gives a file that `parse_versions_json`
        // refuses.
        writer.number(json::Number(entry.kpar_size));
        writer.key("kpar_digest");
        writer.string(entry.kpar_digest);
        if (entry.status != VersionStatus::Available) {
            writer.key("status");
            writer.string(status_word(entry.status));
        }
        writer.end_object();
    }
    writer.end_array();
    writer.end_object();
}

std::string serialize_index_json(const IndexJson& index) { return model::to_pretty_json_string(index); }

std::string serialize_versions_json(const VersionsJson& versions) { return model::to_pretty_json_string(versions); }

} // namespace bundra::index
