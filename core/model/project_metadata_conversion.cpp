/*
 * Moves project metadata between its raw texts and its checked form. Validation runs one helper
 * per part, each returning either the checked part or the error for the whole record, and
 * assembles the result only after the last check. The way back cannot fail, since it only formats
 * values that are already typed. A fresh record is made directly in raw form, ready to be written.
 */
#include "core/model/project_metadata_conversion.hpp"

#include "core/model/log_targets.hpp"
#include "core/model/relative_path.hpp"
#include "platform/log/logger.hpp"
#include "platform/time/rfc3339_parser.hpp"
#include "platform/time/time_format.hpp"

#include <algorithm>
#include <array>

namespace bundra::model {
namespace {

namespace json = platform::json;
template <class T>
using Validated = std::expected<T, InterchangeProjectValidationError>;

constexpr RelativePathCheckMode kFilePath{};
// Compared as whole texts, so a variant with a trailing slash counts as unknown.
constexpr std::array<std::string_view, 2> kStandardMetamodels = {"https://www.omg.org/spec/SysML/20250201",
                                                                 "https://www.omg.org/spec/KerML/20250201"};

// Copies the index in its order and stops at the first bad path. Only the paths are checked; the
// symbols are taken as they are.
Validated<json::OrderedMap<std::string>> check_index(const json::OrderedMap<std::string>& index) {
    json::OrderedMap<std::string> checked;
    for (const auto& [symbol, path] : index) {
        auto ok = check_unix_relative_path(path, kFilePath);
        if (!ok)
            return std::unexpected(InterchangeProjectValidationError(
                InterchangeProjectValidationError::InvalidPathInIndex{std::move(ok.error())}));
        checked.insert_or_assign(symbol, path);
    }
    return checked;
}

// Accepts both letter cases; the checksum value keeps the case it came with.
bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Checks the path, then the algorithm, then the value. The algorithm has to be known before the
// value can be judged, because it decides the expected length.
Validated<InterchangeProjectChecksum> check_checksum(const std::string& path, const InterchangeProjectChecksumRaw& raw) {
    if (auto ok = check_unix_relative_path(path, kFilePath); !ok)
        return std::unexpected(InterchangeProjectValidationError(
            InterchangeProjectValidationError::InvalidPathInChecksum{std::move(ok.error())}));
    const auto algorithm = parse_checksum_algorithm(raw.algorithm);
    if (!algorithm)
        return std::unexpected(
            InterchangeProjectValidationError(InterchangeProjectValidationError::InvalidChecksumAlg{raw.algorithm}));
    // An algorithm without a fixed length skips this block, so its value is accepted whatever it
    // holds.
    if (const auto length = checksum_hex_length(*algorithm)) {
        // Length comes before content, so a value that is both too short and not hexadecimal is
        // reported for its length. With an expected length of 64, a value of 63 characters yields
        // an error carrying 64 and 63.
        if (raw.value.size() != *length)
            return std::unexpected(InterchangeProjectValidationError(
                InterchangeProjectValidationError::IncorrectChecksumLen{*algorithm, *length, raw.value.size()}));
        for (const char c : raw.value) {
            if (!is_hex_digit(c))
                return std::unexpected(InterchangeProjectValidationError(
                    InterchangeProjectValidationError::NonHexChecksumChars{raw.value}));
        }
    }
    return InterchangeProjectChecksum{raw.value, *algorithm};
}

Validated<std::optional<json::OrderedMap<InterchangeProjectChecksum>>>
check_checksums(const std::optional<json::OrderedMap<InterchangeProjectChecksumRaw>>& checksums) {
    // Absent stays absent, while a present empty map comes out as a present empty map; the two
    // mean different things in the file.
    if (!checksums) return std::nullopt;
    json::OrderedMap<InterchangeProjectChecksum> checked;
    for (const auto& [path, raw] : *checksums) {
        auto entry = check_checksum(path, raw);
        // The error already names the fault in full, so it is moved on unchanged and the entries
        // checked so far are dropped.
        if (!entry) return std::unexpected(std::move(entry.error()));
        checked.insert_or_assign(path, std::move(*entry));
    }
    return checked;
}

// Checks the optional metamodel in two independent steps: membership in the standard list only
// decides whether to warn, and IRI parsing decides whether to fail.
Validated<std::optional<CheckedIri>> check_metamodel(const std::optional<std::string>& metamodel) {
    if (!metamodel) return std::nullopt;
    // The warning is logged before parsing, so a text that is no IRI at all gives both a warning
    // and an error.
    if (std::find(kStandardMetamodels.begin(), kStandardMetamodels.end(), *metamodel) == kStandardMetamodels.end())
        platform::log::warn(log_targets::model, "project uses an unknown metamodel `{}`", *metamodel);
    auto iri = parse_checked_iri(*metamodel);
    if (!iri)
        return std::unexpected(InterchangeProjectValidationError(
            InterchangeProjectValidationError::InvalidMetamodel{*metamodel, std::move(iri.error())}));
    return std::move(*iri);
}

} // namespace

// The optional members are not named and so stay absent, which keeps them out of the written file.
// The time is stored as text because the raw form holds no instants.
InterchangeProjectMetadataRaw new_project_metadata(platform::time::Instant now) {
    return InterchangeProjectMetadataRaw{.index = {}, .created = platform::time::format_rfc3339_utc(now)};
}

std::expected<InterchangeProjectMetadata, InterchangeProjectValidationError>
validate_project_metadata(const InterchangeProjectMetadataRaw& metadata) {
    // The order of these steps decides which fault is reported when there are several. It also
    // decides about the log: an unknown metamodel is warned about only when the index and the
    // checksums have passed.
    auto index = check_index(metadata.index);
    if (!index) return std::unexpected(std::move(index.error()));
    auto checksum = check_checksums(metadata.checksum);
    if (!checksum) return std::unexpected(std::move(checksum.error()));
    auto metamodel = check_metamodel(metadata.metamodel);
    if (!metamodel) return std::unexpected(std::move(metamodel.error()));
    // Last of the checks, so a bad creation time shows up only once everything else is in order.
    auto created = platform::time::parse_rfc3339(metadata.created);
    if (!created)
        return std::unexpected(InterchangeProjectValidationError(
            InterchangeProjectValidationError::InvalidCreatedTime{metadata.created, created.error()}));
    // The two flags are copied without a check, since an absent, true or false value is acceptable
    // for each.
    return InterchangeProjectMetadata{
        .index = std::move(*index),
        .created = *created,
        .metamodel = std::move(*metamodel),
        .includes_derived = metadata.includes_derived,
        .includes_implied = metadata.includes_implied,
        .checksum = std::move(*checksum),
    };
}

// Takes the record by value so that its index and checksum texts can be moved out. A caller that
// still needs its record passes a copy; one that is done with it can move it in.
InterchangeProjectMetadataRaw project_metadata_to_raw(InterchangeProjectMetadata metadata) {
    std::optional<json::OrderedMap<InterchangeProjectChecksumRaw>> checksum;
    if (metadata.checksum) {
        // Creates the map before the loop, so a present empty checksum map is not turned into an
        // absent one.
        checksum.emplace();
        for (auto& [path, entry] : *metadata.checksum) {
            checksum->insert_or_assign(path,
                                       {std::move(entry.value), std::string(checksum_algorithm_name(entry.algorithm))});
        }
    }
    std::optional<std::string> metamodel;
    if (metadata.metamodel) metamodel = metadata.metamodel->as_str();
    // Validating and converting back may change the creation text although it names the same
    // second: 12:00:00.2 at offset +02:00 returns as 10:00:00 in UTC.
    return InterchangeProjectMetadataRaw{
        .index = std::move(metadata.index),
        .created = platform::time::format_rfc3339_utc(metadata.created),
        .metamodel = std::move(metamodel),
        .includes_derived = metadata.includes_derived,
        .includes_implied = metadata.includes_implied,
        .checksum = std::move(checksum),
    };
}

} // namespace bundra::model
