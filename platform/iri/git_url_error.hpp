#pragma once

#include "platform/error/error.hpp"

#include <string>

namespace platform::iri {

// Why a text is not a URL that git can clone from.
class GitUrlError final : public Error {
public:
    enum class Kind {
        NotAUrl,
        UnsupportedScheme,
        ControlCharacter,
        MissingHost,
        OptionLikeHost,
        InvalidPort,
        MissingPath
    };

    GitUrlError(Kind kind, std::string detail = {}) : kind_(kind), detail_(std::move(detail)) {}
    Kind kind() const { return kind_; }
    std::string message() const override;

private:
    Kind kind_;
    std::string detail_;
};

} // namespace platform::iri
