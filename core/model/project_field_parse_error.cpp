/*
 * Words the failure to parse a version or a licence, quoting the refused text before the parser's
 * message. The overloads are callable on their own, without building a `ProjectFieldParseError`,
 * and give the same text.
 */
#include "core/model/project_field_parse_error.hpp"

#include <fmt/format.h>

namespace bundra::model {

std::string field_parse_message(const SemVerParse& failure) {
    return fmt::format("failed to parse `{}` as a Semantic Version: {}", failure.version, failure.error.message());
}

std::string field_parse_message(const SPDXLicenseParse& failure) {
    return fmt::format("failed to parse `{}` as an SPDX license expression:\n{}", failure.license,
                       failure.error.message());
}

std::string ProjectFieldParseError::message() const {
    return std::visit([](const auto& v) { return field_parse_message(v); }, variant());
}

} // namespace bundra::model
