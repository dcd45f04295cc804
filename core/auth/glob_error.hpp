#pragma once

#include "platform/error/error.hpp"

#include <optional>
#include <string>

namespace bundra::auth {

// Why a URL glob, or the set built from several, did not compile.
class GlobError final : public platform::Error {
public:
    enum class Kind {
        InvalidRecursive,
        UnclosedClass,
        InvalidRange,
        UnopenedAlternates,
        UnclosedAlternates,
        NestedAlternates,
        DanglingEscape,
        Regex,
    };

    // `detail` is the regular-expression engine's text for Regex; for InvalidRange the two
    // ends of the range are `range_start` and `range_end`.
    GlobError(std::optional<std::string> glob, Kind kind, std::string detail = {});
    static GlobError invalid_range(std::string glob, char32_t range_start, char32_t range_end);

    Kind kind() const { return kind_; }
    const std::optional<std::string>& glob() const { return glob_; }
    // The reason alone, without the glob.
    std::string reason() const;
    std::string message() const override;

private:
    std::optional<std::string> glob_;
    Kind kind_;
    std::string detail_;
};

} // namespace bundra::auth
