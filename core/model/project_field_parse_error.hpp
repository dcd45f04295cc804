#pragma once

#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"
#include "platform/semver/semver_error.hpp"
#include "platform/spdx/spdx_error.hpp"

#include <string>
#include <variant>

namespace bundra::model {

// A version text that is not a Semantic Version. The parser's message is part of the text.
struct SemVerParse {
    std::string version;
    platform::semver::SemverError error;
};

// A licence text that is not an SPDX expression; the parser's message goes on its own line.
struct SPDXLicenseParse {
    std::string license;
    platform::spdx::SpdxError error;
};

std::string field_parse_message(const SemVerParse& failure);
std::string field_parse_message(const SPDXLicenseParse& failure);

struct ProjectFieldParseErrorVariants {
    using Variant = std::variant<SemVerParse, SPDXLicenseParse>;
};

// A version or licence that the information command is asked to set and that does not parse.
class ProjectFieldParseError final : public VariantError<ProjectFieldParseErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
};

} // namespace bundra::model
