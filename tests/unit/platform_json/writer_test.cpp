/*
 * Writes JSON values as pretty or compact text and checks layout, escaping, number forms and what
 * happens when output fails. Some tests parse the text again and expect the same value back. A
 * Writer sends its text to a string or to a Sink; in the second case errors come out at flush, so
 * a caller must flush and check the result before committing the file.
 */
#include "platform/error/internal_error.hpp"
#include "platform/fs/atomic_write.hpp"
#include "platform/fs/temp_dir.hpp"
#include "platform/json/float_text.hpp"
#include "platform/json/json_decode.hpp"
#include "platform/json/json_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace platform::json {
namespace {

// "zeta" goes in before "alpha" on purpose: the writer must keep insertion order, and sorted keys
// would show at once. The empty object and array are there because they stay on one line even in
// the pretty layout.
Value sample() {
    Object inner;
    inner.insert_or_assign("zeta", 1);
    inner.insert_or_assign("alpha", Array{true, nullptr, Object()});
    Object outer;
    outer.insert_or_assign("name", "lib");
    outer.insert_or_assign("usage", Array{inner, Array()});
    return outer;
}

TEST(JsonWriter, PrettyLayoutUsesTwoSpacesPerLevel) {
    EXPECT_EQ(to_pretty_string(sample()), "{\n"
                                          "  \"name\": \"lib\",\n"
                                          "  \"usage\": [\n"
                                          "    {\n"
                                          "      \"zeta\": 1,\n"
                                          "      \"alpha\": [\n"
                                          "        true,\n"
                                          "        null,\n"
                                          "        {}\n"
                                          "      ]\n"
                                          "    },\n"
                                          "    []\n"
                                          "  ]\n"
                                          "}");
    EXPECT_EQ(to_compact_string(sample()), R"({"name":"lib","usage":[{"zeta":1,"alpha":[true,null,{}]},[]]})");
    EXPECT_EQ(to_pretty_string(Object()), "{}");
}

TEST(JsonWriter, MisuseIsABug) {
    std::string out;
    Writer writer(out, Writer::Style::Compact);
    // A key is refused while no object is open, and below an array cannot be closed as an object.
    // Both throw, since they are errors of the calling code and not of the data.
    EXPECT_THROW(writer.key("a"), InternalError);
    writer.begin_array();
    EXPECT_THROW(writer.end_object(), InternalError);
}

TEST(JsonWriter, EscapesOnlyWhatJsonRequires) {
    const std::string text = "q\" b\\ \b\f\n\r\t \x01\x1f \x7f / \xC3\xA9";
    EXPECT_EQ(to_compact_string(text), R"("q\" b\\ \b\f\n\r\t \u0001\u001f )"
                                       "\x7f / \xC3\xA9\"");
    EXPECT_EQ(parse(to_compact_string(text))->as_string(), text);
}

TEST(JsonWriter, NumbersUseShortestRoundTripText) {
    struct Case {
        Number number;
        std::string text;
    };
    // A whole float keeps ".0" so that it reads back as a float and not an integer. Very large and
    // very small values switch to an exponent, 1.25e-7 for instance, and NaN becomes null because
    // JSON has no text for it.
    const std::vector<Case> cases = {
        {Number(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        {Number(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {Number(1.5), "1.5"},
        {Number(100.0), "100.0"},
        {Number(0.001), "0.001"},
        {Number(-0.0), "-0.0"},
        {Number(1e300), "1e300"},
        {Number(1.25e-7), "1.25e-7"},
        {Number(123456789012345680000.0), "1.2345678901234568e20"},
        {Number(std::nan("")), "null"},
    };
    for (const auto& [number, text] : cases)
        EXPECT_EQ(to_compact_string(Value(number)), text);
    // Unlike the writer, float_display spells these values out in full, without an exponent.
    EXPECT_EQ(float_display(1e21), "1000000000000000000000.0");
    EXPECT_EQ(float_display(1e-7), "0.0000001");
}

TEST(JsonWriter, ReadingWrittenTextGivesTheSameValue) {
    const std::string text = R"({"b": [1, -2, 2.5, 18446744073709551615, "x\u0000y"], "a": {"k": null}, "b2": false})";
    auto value = parse(text);
    ASSERT_TRUE(value);
    EXPECT_EQ(parse(to_pretty_string(*value)), *value);
    EXPECT_EQ(parse(to_compact_string(*value)), *value);
}

// Refuses each write, standing in for a full disk.
class FailingSink final : public Sink {
public:
    std::expected<void, ErrorPtr> write(std::string_view) override {
        return std::unexpected(make_error<MessageError>("No space left on device (os error 28)"));
    }
};

TEST(JsonWriter, StreamsIntoAFileAndReportsSinkFailures) {
    Array rows;
    // So many rows make a text of several hundred kilobytes, which exercises output far larger
    // than a single small write.
    for (int i = 0; i < 20000; ++i) {
        Array row;
        row.emplace_back(i);
        row.emplace_back("row " + std::to_string(i));
        rows.emplace_back(std::move(row));
    }
    const Value big(rows);

    fs::TempDir dir = *fs::TempDir::create();
    const std::string path = dir.path() + "/out.json";
    auto file = fs::AtomicFileWriter::open(path);
    ASSERT_TRUE(file);
    AtomicFileSink sink(*file);
    Writer writer(sink, Writer::Style::Pretty);
    writer.value(big);
    // The flush has to come before the commit, or text still held by the writer would be missing
    // from the file.
    ASSERT_TRUE(writer.flush());
    ASSERT_TRUE(file->commit());
    std::stringstream written;
    // The temporary stream lives until the end of this statement, just long enough for its buffer
    // to be copied.
    written << std::ifstream(path).rdbuf();
    EXPECT_EQ(written.str(), to_pretty_string(big));

    FailingSink failing;
    Writer broken(failing, Writer::Style::Compact);
    broken.value(big);
    // Writing the value returns no error, so the refusal by the sink becomes visible here, with
    // its message unchanged.
    auto flushed = broken.flush();
    ASSERT_FALSE(flushed);
    EXPECT_EQ(flushed.error().message(), "No space left on device (os error 28)");
}

} // namespace
} // namespace platform::json
