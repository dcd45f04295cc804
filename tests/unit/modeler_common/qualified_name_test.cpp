/*
 * Checks the parser that splits qualified name text into segments, and the kind and wording of its
 * errors. Segments are joined by `::` and are either plain names or quoted ones, which may hold
 * separators, spaces and escapes. The two tables cover accepted and rejected text.
 */
#include "modeler/common/qualified_name.hpp"

#include <gtest/gtest.h>

namespace quarve::common {
namespace {

using Kind = QualifiedNameError::Kind;
using Segments = std::vector<std::string>;

TEST(QualifiedName, Parses) {
    // Empty text yields no segments at all, whereas `''` yields one segment that is empty.
    const std::pair<const char*, Segments> cases[] = {
        {"", {}},
        {"A::B", {"A", "B"}},
        {"_x9::Y", {"_x9", "Y"}},
        {"''", {""}},
        {"A::''::B", {"A", "", "B"}},
        {"'a::b'", {"a::b"}},
        {"'a\\'b'", {"a'b"}},
        {"'\\\\'", {"\\"}},
        {"'\\\"\\n\\t\\r\\b\\f'", {"\"\n\t\r\b\f"}},
        {"'\xc3\x84'", {"\xc3\x84"}},
        {"Vehicles::'Front axle'::wheel", {"Vehicles", "Front axle", "wheel"}},
    };
    for (const auto& [text, segments] : cases)
        EXPECT_EQ(parse_qualified_name_text(text).value(), segments) << text;
}

TEST(QualifiedName, Errors) {
    // A null message means that only the kind is checked. One colon after a name is a missing
    // separator, but `A::` and a lone `:` leave a segment empty. In `1:B` the bad name `1` is
    // reported before the single colon.
    const struct {
        const char* text;
        Kind kind;
        const char* message;
    } cases[] = {
        {"A::", Kind::EmptySegment, "a name segment is empty; an empty segment is written `''`"},
        {"::A", Kind::EmptySegment, nullptr},
        {":", Kind::EmptySegment, nullptr},
        {"A:::B", Kind::EmptySegment, nullptr},
        {"A:B", Kind::MissingSeparator, "name segments are separated by `::`"},
        {"A:", Kind::MissingSeparator, nullptr},
        {"'a':b", Kind::MissingSeparator, nullptr},
        {"'a'b", Kind::MissingSeparator, nullptr},
        {"'a' ::b", Kind::MissingSeparator, nullptr},
        {"1A", Kind::NotPlainName, "`1A` is not a plain name; write it quoted, as `'1A'`"},
        {"A-B", Kind::NotPlainName, nullptr},
        {" A", Kind::NotPlainName, "` A` is not a plain name; write it quoted, as `' A'`"},
        {"\xc3\x84", Kind::NotPlainName, nullptr},
        {"x'a'", Kind::NotPlainName, "`x'a'` is not a plain name; write it quoted, as `'x'a''`"},
        {"1:B", Kind::NotPlainName, "`1` is not a plain name; write it quoted, as `'1'`"},
        {"'a\\xb'", Kind::BadEscape, "`\\x` is not an escape a quoted name segment can hold"},
        {"'a\\", Kind::TrailingBackslash, "the name ends in a `\\`"},
        {"'abc", Kind::UnclosedQuote, "a quoted name segment is never closed"},
        {"A::'", Kind::UnclosedQuote, nullptr},
    };
    for (const auto& c : cases) {
        const auto result = parse_qualified_name_text(c.text);
        // Has to stop the test, since the lines below read the error of a failed result.
        ASSERT_FALSE(result.has_value()) << c.text;
        EXPECT_EQ(result.error().kind(), c.kind) << c.text;
        if (c.message != nullptr) {
            EXPECT_EQ(result.error().message(), c.message);
        }
    }
}

} // namespace
} // namespace quarve::common
