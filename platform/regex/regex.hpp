#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::regex {

struct Match {
    std::size_t start;
    std::size_t end;
};

// A compiled PCRE2 expression in UTF mode, where `$` matches only at the very end of the
// subject. Immutable after compilation; matching allocates its own match data.
class Regex {
public:
    // The error is the engine's message with the offset it points at.
    static std::expected<Regex, std::string> compile(std::string_view pattern);

    // Whether the expression matches anywhere in `subject`.
    bool is_match(std::string_view subject) const;
    // The leftmost match, if any.
    std::optional<Match> find(std::string_view subject) const;

private:
    struct Code;
    explicit Regex(std::shared_ptr<const Code> code) : code_(std::move(code)) {}
    std::shared_ptr<const Code> code_;
};

} // namespace platform::regex
