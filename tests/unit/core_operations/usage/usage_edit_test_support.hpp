#pragma once

// What the usage-editing tests share: a project directory whose `.project.json` they write and
// read back, and the usage forms.

#include "tests/unit/core_operations/operations_test_support.hpp"

#include "core/model/local_src_project_files.hpp"
#include "core/model/project_usage.hpp"

#include <optional>
#include <string>

namespace usage_edit_test {

using namespace operations_test;
using Usage = bundra::model::InterchangeProjectUsageRaw;

inline Usage resource(std::string iri, std::optional<std::string> constraint = std::nullopt) {
    return Usage{Usage::Resource{std::move(iri), std::move(constraint)}};
}
inline Usage directory(std::string dir, std::string publisher, std::string name) {
    return Usage{Usage::Directory{std::move(dir), std::move(publisher), std::move(name)}};
}
inline Usage kpar_path(std::string path, std::string publisher, std::string name) {
    return Usage{Usage::KparPath{std::move(path), std::move(publisher), std::move(name)}};
}

// `.project.json` in the writer's layout: the project's own members, then `usage_lines` (the
// elements of the `usage` array, each line indented as the writer does), then a member this
// program does not know.
inline std::string info_with_usages(const std::string& usage_lines) {
    std::string text = "{\n  \"name\": \"app\",\n  \"publisher\": \"acme\",\n  \"version\": \"1.0.0\",\n";
    if (!usage_lines.empty()) text += "  \"usage\": [\n" + usage_lines + "  ],\n";
    return text + "  \"x-tool\": {\n    \"keep\": [\n      1,\n      true\n    ]\n  }\n}\n";
}

// One usage object as an element of the `usage` array; `members` are its key-value texts, one a
// line.
inline std::string usage_element(std::initializer_list<std::string_view> members, bool last = false) {
    std::string text = "    {\n";
    std::size_t i = 0;
    for (const auto member : members)
        text += fmt::format("      {}{}\n", member, ++i < members.size() ? "," : "");
    return text + (last ? "    }\n" : "    },\n");
}

class ProjectDir : public ::testing::Test {
protected:
    Workdir work;
    bundra::model::LocalSrcProject project{work.path()};

    void write_info(const std::string& text) const { write_file(work.path(), ".project.json", text); }
    std::string info() const { return read_file(work / ".project.json"); }
};

} // namespace usage_edit_test
