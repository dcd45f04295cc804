#pragma once

#include "core/model/project_copy_error.hpp"
#include "core/model/variant_error.hpp"
#include "platform/error/error.hpp"
#include "platform/iri/iri_parse_error.hpp"

#include <string>
#include <variant>

namespace bundra::model {

struct EnvPutProjectErrorVariants {
    // The environment error (`LocalEnvError`), shown as it is.
    struct Write {
        platform::ErrorPtr error;
    };
    struct Callback {
        ProjectCopyError error;
    };
    // The IRI parser's message is part of the text.
    struct IriParse {
        std::string iri;
        platform::iri::IriParseError error;
    };
    using Variant = std::variant<Write, Callback, IriParse>;
};

// Failure of putting a project's files into the local environment. An install failure shows it
// inline; printed on its own, `Write` forwards the environment error's cause.
class EnvPutProjectError final : public VariantError<EnvPutProjectErrorVariants> {
public:
    using VariantError::VariantError;
    std::string message() const override;
    const platform::Error* source() const override;
};

} // namespace bundra::model
