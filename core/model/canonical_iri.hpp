#pragma once

#include "core/model/purl.hpp"
#include "platform/error/error.hpp"
#include "platform/iri/iri_parse_error.hpp"
#include "platform/lazy_load/library_load_error.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace bundra::model {

// The failure to bring an IRI that is not a package URL into its canonical form.
class IriNormalizationError final : public platform::Error {
public:
    // A host past ASCII whose conversion needs the Unicode services, which cannot be loaded.
    struct UnicodeUnavailable {
        std::string host;
        platform::lazy_load::LibraryLoadError error;
    };

    static IriNormalizationError parse(platform::iri::IriParseError error) {
        return IriNormalizationError(std::move(error));
    }
    static IriNormalizationError idn_conversion(std::string host) { return IriNormalizationError(std::move(host)); }
    static IriNormalizationError unicode_unavailable(std::string host, platform::lazy_load::LibraryLoadError error) {
        return IriNormalizationError(UnicodeUnavailable{std::move(host), std::move(error)});
    }

    bool is_parse() const { return std::holds_alternative<platform::iri::IriParseError>(cause_); }
    // The host as written, for an IDN conversion failure.
    const std::string* host() const { return std::get_if<std::string>(&cause_); }
    std::string message() const override;
    const platform::Error* source() const override;

private:
    using Cause = std::variant<platform::iri::IriParseError, std::string, UnicodeUnavailable>;
    explicit IriNormalizationError(Cause cause) : cause_(std::move(cause)) {}

    Cause cause_;
};

// Where the index keeps a project: under the two segments of its package URL, or under its
// IRI text with an ASCII host.
struct CanonicalIri {
    struct Purl {
        std::string publisher;
        std::string name;
        friend bool operator==(const Purl&, const Purl&) = default;
    };
    struct Text {
        std::string iri;
        friend bool operator==(const Text&, const Text&) = default;
    };
    std::variant<Purl, Text> form;
    friend bool operator==(const CanonicalIri&, const CanonicalIri&) = default;
};

// Why an identifier has no canonical form, with the identifier as given. It stands for its
// cause: message and source are the cause's own.
class CanonicalIriError final : public platform::Error {
public:
    using Cause = std::variant<PurlError, IriNormalizationError>;

    CanonicalIriError(std::string text, Cause cause) : text_(std::move(text)), cause_(std::move(cause)) {}
    const std::string& text() const { return text_; }
    const Cause& cause() const { return cause_; }
    std::string message() const override { return inner().message(); }
    const platform::Error* source() const override { return inner().source(); }

private:
    const platform::Error& inner() const {
        return std::visit([](const auto& error) -> const platform::Error& { return error; }, cause_);
    }

    std::string text_;
    Cause cause_;
};

// A package URL gives its segments (a non-canonical one is refused, never rewritten); any other
// IRI gets a non-ASCII registered-name host converted to ASCII and an empty HTTP(S) path made
// `/`. Nothing else of the text changes.
std::expected<CanonicalIri, CanonicalIriError> iri_to_index_path(std::string_view text);

} // namespace bundra::model
