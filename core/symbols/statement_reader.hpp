#pragma once

#include "core/symbols/keyword_map.hpp"
#include "core/symbols/statement.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace bundra::symbols {

// What went wrong in a statement, and the byte offset in the source it is reported at.
struct StatementFailure {
    std::string message;
    std::size_t offset;
};

// The names one statement declares.
struct DeclaredNames {
    std::optional<std::string> short_name;
    std::optional<std::string> name;
};

// Reads one top-level statement with a small keyword table: keywords act by their role, a lone
// name is the declared name, `<name>` the short name; the reading ends at `=` or a stopping
// keyword.
class StatementReader {
public:
    StatementReader(const Statement& tokens, const KeywordMap& keywords) : tokens_(tokens), keywords_(keywords) {}

    std::expected<DeclaredNames, StatementFailure> read();

private:
    using Step = std::expected<void, StatementFailure>;
    // Whether the reading goes on after a token.
    using Continue = std::expected<bool, StatementFailure>;

    Continue read_token(const StatementToken& token);
    Continue apply_keyword(KeywordRole role);
    Step read_declared_name(const StatementToken& first);
    Step read_short_name(const StatementToken& open);
    std::expected<std::string, StatementFailure> take_name_component();
    std::expected<std::vector<std::string>, StatementFailure> take_qualified_name();
    Step skip_reference_list();
    Step skip_balanced_group(TokenKind opener, TokenKind closer);
    void skip_trivia();

    const StatementToken* peek() const { return next_ < tokens_.size() ? &tokens_[next_] : nullptr; }
    bool next_is(TokenKind kind) const { return peek() != nullptr && peek()->kind == kind; }
    StatementFailure fail_at(const StatementToken& token, std::string message) const;
    StatementFailure fail_at_statement(std::string message) const;

    const Statement& tokens_;
    const KeywordMap& keywords_;
    std::size_t next_ = 0;
    DeclaredNames names_;
};

} // namespace bundra::symbols
