#include "core/index/index_endpoints.hpp"
#include "core/index/index_location.hpp"

#include <gtest/gtest.h>

namespace bundra::index {
namespace {

TEST(IndexTexts, ALocationShowsItsUrlOrItsTemplateAroundThePlaceholder) {
    const std::pair<std::string, std::string> parsed[] = {
        {"https://host/idx", "https://host/idx/"},
        {"https://host/files/{path}", "https://host/files/{path}"},
        {"https://host/files/{path_raw}", "https://host/files/{path_raw}"},
        {"https://host/raw/{path_raw}?ref=main", "https://host/raw/{path_raw}?ref=main"},
    };
    for (const auto& [text, shown] : parsed) {
        auto location = parse_index_location(text);
        ASSERT_TRUE(location.has_value()) << text << ": " << location.error().message();
        EXPECT_EQ(location->text(), shown);
    }

    const std::pair<IndexLocation::Template, std::string> parts[] = {
        {{"https://host/", "", false}, "https://host/{path}"},
        {{"https://host/", "", true}, "https://host/{path_raw}"},
        {{"https://host/a/", "/raw", true}, "https://host/a/{path_raw}/raw"},
    };
    for (const auto& [template_parts, shown] : parts)
        EXPECT_EQ(IndexLocation(template_parts).text(), shown);
}

TEST(IndexTexts, ADiscoveryDocumentOfAnotherKindNamesTheRecord) {
    const std::pair<std::string, std::string> cases[] = {
        {"null", "invalid type: null, expected struct IndexConfigRaw at line 1 column 4"},
        {R"("https://host/")", "invalid type: string \"https://host/\", expected struct IndexConfigRaw at line 1 "
                               "column 15"},
        {"7", "invalid type: integer `7`, expected struct IndexConfigRaw at line 1 column 1"},
        {R"({"index_root": ["https://host/"]})", "invalid type: sequence, expected a string at line 1 column 16"},
    };
    for (const auto& [text, message] : cases) {
        auto raw = parse_index_config_json(text);
        ASSERT_FALSE(raw.has_value()) << text;
        EXPECT_EQ(raw.error().message(), message) << text;
    }
}

} // namespace
} // namespace bundra::index
