#pragma once

#include "core/auth/glob_error.hpp"

#include <cstddef>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bundra::auth {

// URL globs, each compiled into its own PCRE2 expression and matched by the automaton matcher,
// which has no backtracking limit to run into. Immutable; copies share the compiled code.
class GlobSet {
public:
    // An empty set, which matches nothing.
    GlobSet() = default;
    // Compiles the globs in order; glob i of the set is globs[i]. The first glob that does not
    // compile is the error; later ones are not looked at.
    static std::expected<GlobSet, GlobError> build(std::span<const std::string> globs);

    // The indices of every glob that matches the whole of `text`, ascending, each once; never a
    // shorter list (a matcher failure throws `InternalError`).
    std::vector<std::size_t> matches(std::string_view text) const;
    std::size_t size() const { return size_; }

private:
    struct Code;
    GlobSet(std::shared_ptr<const Code> code, std::size_t size) : code_(std::move(code)), size_(size) {}
    std::shared_ptr<const Code> code_;
    std::size_t size_ = 0;
};

} // namespace bundra::auth
