/*
 * Feeds raw project metadata to validate_project_metadata and checks the error text, the logged
 * warnings and the conversion back to raw form. The helpers build a record with one possible fault
 * and flatten the outcome to a string, so that accepted and refused records share one table. The
 * conversion tests rely on a validated record holding instants, whereas the raw one holds
 * timestamp text.
 */
#include "core/model/project_metadata_conversion.hpp"

#include "platform/log/capture_logger.hpp"

#include <gtest/gtest.h>

namespace bundra::model {
namespace {

using E = InterchangeProjectValidationError;
using RawMetadata = InterchangeProjectMetadataRaw;

// The timestamp is valid and the index and metamodel stay unset, so only the checksum entry can
// make validation fail.
RawMetadata with_checksum(std::string value, std::string algorithm) {
    RawMetadata raw{.created = "2025-03-13T10:00:00Z"};
    raw.checksum.emplace().insert_or_assign("a.sysml", {std::move(value), std::move(algorithm)});
    return raw;
}

// The marker `<valid>` stands for success, which lets a table expect it like an error message.
std::string failure(const RawMetadata& raw) {
    auto checked = validate_project_metadata(raw);
    return checked ? std::string("<valid>") : checked.error().message();
}

// Algorithm names are matched by case: `SHA256` passes and `sha256` is refused. Length is checked
// before symbols, so the bad `g` is padded to 40 characters to reach the symbol check. `NONE` and
// `MD6` values are not held to the hex rules.
TEST(MetadataValidation, ChecksumEntries) {
    const std::string hex64(64, 'A');
    const std::pair<RawMetadata, std::string> cases[] = {
        {with_checksum(hex64, "SHA256"), "<valid>"},
        {with_checksum(hex64, "sha256"), E(E::InvalidChecksumAlg{"sha256"}).message()},
        {with_checksum(std::string(96, '0'), "SHA384"), E(E::InvalidChecksumAlg{"SHA384"}).message()},
        {with_checksum(std::string(39, '0'), "SHA1"),
         "invalid hex checksum length for SHA1: expected 40 char(s), got 39 char(s)"},
        {with_checksum(std::string(39, '0') + "g", "SHA1"),
         "checksum `000000000000000000000000000000000000000g`\ncontains invalid symbols (only `A-Fa-f0-9` are "
         "allowed)"},
        {with_checksum("", "NONE"), "<valid>"},
        {with_checksum("not hex!", "MD6"), "<valid>"},
    };
    for (const auto& [raw, message] : cases)
        EXPECT_EQ(failure(raw), message) << raw.checksum->begin()->second.algorithm;
    // Upper-case hex is accepted and kept as written; validation does not lower it.
    EXPECT_EQ(validate_project_metadata(cases[0].first).value().checksum->find("a.sysml")->value, hex64);
}

// Four faults are present at once and removed one at a time, which pins the order: index,
// checksum, metamodel, then creation time. Changing that order changes which message a user sees
// first.
TEST(MetadataValidation, FirstFaultInStepOrderWins) {
    RawMetadata raw{.created = "2025-03-13T10:00:00", .metamodel = "no scheme"};
    raw.checksum.emplace().insert_or_assign("b.sysml", {"x", "SHA1"});
    raw.index.insert_or_assign("A", "/abs.sysml");
    EXPECT_EQ(failure(raw), "exported symbol index (`index` field in `.meta.json`) references an invalid path");
    raw.index = {};
    EXPECT_EQ(failure(raw), "invalid hex checksum length for SHA1: expected 40 char(s), got 1 char(s)");
    raw.checksum.reset();
    EXPECT_EQ(failure(raw), "invalid metamodel (`metamodel` field in `.meta.json`) `no scheme`");
    raw.metamodel.reset();
    // The rest of the message is the time parser's own wording, so only the start is compared.
    // This timestamp lacks an offset; the next one lacks the time of day as well.
    EXPECT_TRUE(failure(raw).starts_with("failed to parse `2025-03-13T10:00:00` as RFC3339 datetime: "));
    raw.created = "2025-03-13";
    EXPECT_TRUE(failure(raw).starts_with("failed to parse `2025-03-13` as RFC3339 datetime: "));
}

TEST(MetadataValidation, UnknownMetamodelsAreWarnedAbout) {
    const std::pair<std::string, std::size_t> cases[] = {
        {"https://www.omg.org/spec/SysML/20250201", 0},
        {"https://www.omg.org/spec/KerML/20250201", 0},
        {"urn:example:metamodel", 1},
    };
    for (const auto& [metamodel, warnings] : cases) {
        // A new logger for each case keeps warnings from an earlier case out of the count.
        auto capture = std::make_shared<platform::log::CaptureLogger>();
        // The scope has to be alive while validation runs. At Trace level a count of zero means
        // nothing was logged at any level.
        platform::log::ScopedLoggerForTesting scope(capture, platform::log::LevelFilter::Trace);
        auto checked =
            validate_project_metadata(RawMetadata{.created = "2025-03-13T10:00:00Z", .metamodel = metamodel});
        ASSERT_TRUE(checked.has_value()) << metamodel;
        EXPECT_EQ(checked->metamodel->as_str(), metamodel);
        const auto entries = capture->entries();
        // This must stop the test on a mismatch, because entries[0] is read next.
        ASSERT_EQ(entries.size(), warnings) << metamodel;
        if (warnings) {
            EXPECT_EQ(entries[0].level, platform::log::Level::Warn);
            EXPECT_EQ(entries[0].target, "bundra_core::model");
            EXPECT_EQ(entries[0].message, "project uses an unknown metamodel `urn:example:metamodel`");
        }
    }
}

TEST(MetadataConversion, TimesComeBackInUtcWithWholeSeconds) {
    RawMetadata raw{.created = "2025-03-13T02:00:00.5+02:00", .includes_derived = false};
    raw.index.insert_or_assign("B", "b.sysml");
    raw.index.insert_or_assign("A", "a.sysml");
    raw.checksum.emplace();
    auto checked = validate_project_metadata(raw);
    ASSERT_TRUE(checked.has_value());
    // 02:00:00.5 at +02:00 is 00:00:00.5 UTC, so the fraction survives in the instant as 500000000
    // nanoseconds and is lost only on the way back to text.
    EXPECT_EQ(checked->created, (platform::time::Instant{1741824000, 500000000}));
    // The move uses up the validated record, so its creation time has to be checked before this.
    RawMetadata back = project_metadata_to_raw(std::move(*checked));
    raw.created = "2025-03-13T00:00:00Z";
    EXPECT_EQ(back, raw);
    EXPECT_EQ(validate_project_metadata(RawMetadata{.created = "2025-03-13T10:00:00Z"}).value().created,
              validate_project_metadata(RawMetadata{.created = "2025-03-13T12:00:00+02:00"}).value().created);
}

TEST(MetadataConversion, NewMetadataDropsTheFraction) {
    // The fraction is cut, not rounded: 12.999 seconds is written as 12.
    const RawMetadata fresh = new_project_metadata({1741860672, 999000000});
    EXPECT_EQ(fresh, (RawMetadata{.created = "2025-03-13T10:11:12Z"}));
}

} // namespace
} // namespace bundra::model
