#include "core/operations/provided_projects.hpp"

#include "core/model/stdlib_projects.hpp"

#include <algorithm>
#include <bitset>
#include <string_view>
#include <unordered_set>

namespace bundra::operations {
namespace {

// Lengths up to this are told apart; longer ones all count as the last.
constexpr std::size_t kLengthsTold = 256;

} // namespace

ProvidedProjects provided_projects_table(bool include_std) {
    if (include_std) return {};
    return model::stdlib_projects();
}

ProvidedProjects provided_projects_for_lock(bool include_std, const std::vector<lock::Project>& projects) {
    if (include_std) return {};
    const std::span<const model::StdlibText> texts = model::stdlib_texts();
    std::unordered_set<std::string_view> stdlib_iris;
    // The lengths the IRIs have: a lock's own identifiers, mostly of other lengths, are passed
    // over without a hash.
    std::bitset<kLengthsTold> lengths;
    for (const model::StdlibText& text : texts) {
        stdlib_iris.insert(text.iri);
        lengths.set(std::min(text.iri.size(), kLengthsTold - 1));
    }
    std::unordered_set<std::string_view> named;
    for (const lock::Project& project : projects) {
        for (const std::string_view id : project.identifiers)
            if (lengths.test(std::min(id.size(), kLengthsTold - 1)) && stdlib_iris.contains(id)) named.insert(id);
    }
    if (named.empty()) return {};
    std::vector<model::StdlibText> wanted;
    std::copy_if(texts.begin(), texts.end(), std::back_inserter(wanted),
                 [&](const model::StdlibText& text) { return named.contains(text.iri); });
    return model::parse_stdlib_table(wanted);
}

} // namespace bundra::operations
