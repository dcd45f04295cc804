/*
 * Turns a parsed field command into one operation: get, set, clear, add or remove. A visitor sends
 * each command to a helper for its kind of field, and the helper picks the operation from the
 * arguments that are present, falling back to a get when there are none. Combinations that ask for
 * two operations throw, because the parser is expected to have refused them earlier.
 */
#include "cli/tree/subcommands/field_operation.hpp"

#include "platform/error/internal_error.hpp"

#include <fmt/format.h>

namespace bundra::cli {

namespace {

// Reached only through a contradiction the parser should have stopped, so it throws an internal
// error instead of reporting a user's mistake.
[[noreturn]] void invalid_command() {
    throw platform::InternalError(
        "internal error: entered unreachable code: internal error: invalid CLI command produced");
}

FieldOperation set_or_get(InfoField field, std::optional<std::string> set) {
    if (set) return FieldSet{FieldValue{field, std::move(*set)}};
    return FieldGet{field};
}

// A single value that may be set or cleared.
template <class Value>
FieldOperation set_clear_or_get(InfoField field, std::optional<Value> set, bool clear) {
    // The tests on `set` ask whether a value is present, not what it is: an optional<bool> holding
    // false still gives FieldSet with false, not FieldGet.
    if (set && clear) invalid_command();
    if (set) return FieldSet{FieldValue{field, std::move(*set)}};
    if (clear) return FieldClear{field};
    return FieldGet{field};
}

// A standard kind takes precedence over `set_custom`. With `release_custom` 20250101 the result is
// the kind's prefix followed by "20250101"; the number is written without padding, so 7 would end
// in "7". With neither kind nor custom text the result is empty, which later becomes a get or a
// clear.
std::optional<std::string> metamodel_value(const InfoMetamodel& metamodel) {
    if (metamodel.set) {
        if (!metamodel.release_custom) return metamodel_iri(*metamodel.set);
        return fmt::format("{}{}", metamodel_identifier_prefix(*metamodel.set), *metamodel.release_custom);
    }
    return metamodel.set_custom;
}

FieldOperation metamodel_operation(const InfoMetamodel& metamodel) {
    return set_clear_or_get(InfoField::Metamodel, metamodel_value(metamodel), metamodel.clear);
}

// Needs an overload for every alternative of InfoCommand, or std::visit does not compile.
// `no_semver`, `no_spdx` and `numbered` are not carried into the operation, so a caller that needs
// them must read them from the command itself.
struct ToFieldOperation {
    FieldOperation operator()(InfoName& c) const { return set_or_get(InfoField::Name, std::move(c.set)); }
    FieldOperation operator()(InfoPublisher& c) const { return set_or_get(InfoField::Publisher, std::move(c.set)); }
    FieldOperation operator()(InfoVersion& c) const { return set_or_get(InfoField::Version, std::move(c.set)); }
    FieldOperation operator()(InfoDescription& c) const {
        return set_clear_or_get(InfoField::Description, std::move(c.set), c.clear);
    }
    FieldOperation operator()(InfoLicense& c) const {
        return set_clear_or_get(InfoField::License, std::move(c.set), c.clear);
    }
    FieldOperation operator()(InfoWebsite& c) const {
        std::optional<std::string> text;
        // FieldValue has no IRI alternative, so the website goes on as text.
        if (c.set) text = c.set->as_str();
        return set_clear_or_get(InfoField::Website, std::move(text), c.clear);
    }
    FieldOperation operator()(InfoIncludesDerived& c) const {
        return set_clear_or_get(InfoField::IncludesDerived, c.set, c.clear);
    }
    FieldOperation operator()(InfoIncludesImplied& c) const {
        return set_clear_or_get(InfoField::IncludesImplied, c.set, c.clear);
    }
    FieldOperation operator()(InfoMaintainer& c) const { return list(ListField::Maintainer, c); }
    FieldOperation operator()(InfoTopic& c) const { return list(ListField::Topic, c); }
    FieldOperation operator()(InfoUsage&) const { return FieldGet{InfoField::Usage}; }
    FieldOperation operator()(InfoIndex&) const { return FieldGet{InfoField::Index}; }
    FieldOperation operator()(InfoCreated&) const { return FieldGet{InfoField::Created}; }
    FieldOperation operator()(InfoChecksum&) const { return FieldGet{InfoField::Checksum}; }
    FieldOperation operator()(InfoMetamodel& c) const { return metamodel_operation(c); }

    static FieldOperation list(ListField field, ListFieldArgs& args) {
        return list_field_operation(field, std::move(args.set), args.clear, std::move(args.add), args.remove);
    }
};

// Everything other than Maintainer maps to Topic, so a new ListField value would need its own case
// here.
InfoField info_field_of(ListField field) {
    return field == ListField::Maintainer ? InfoField::Maintainer : InfoField::Topic;
}

} // namespace

// The command is a by-value copy visited as an lvalue, which lets the overloads take mutable
// references and move the texts out.
FieldOperation info_command_to_field_op(InfoCommand command) { return std::visit(ToFieldOperation{}, command); }

FieldOperation list_field_operation(ListField field, std::optional<std::string> set, bool clear,
                                    std::optional<std::string> add, std::optional<std::uint64_t> remove) {
    // Counts presence, not content: `clear` together with `remove` 2 gives 2 and throws, while
    // `remove` 0 alone counts as 1 and becomes FieldRemove at position 0.
    const int given = int(set.has_value()) + int(clear) + int(add.has_value()) + int(remove.has_value());
    if (given > 1) invalid_command();
    // The explicit vector selects the list alternative of FieldValue; a bare string would select
    // the text alternative.
    if (set) return FieldSet{FieldValue{info_field_of(field), std::vector<std::string>{std::move(*set)}}};
    if (clear) return FieldClear{info_field_of(field)};
    if (add) return FieldAdd{field, {std::move(*add)}};
    if (remove) return FieldRemove{field, *remove};
    return FieldGet{info_field_of(field)};
}

std::string metamodel_iri(MetamodelKind kind) {
    return fmt::format("{}{}", metamodel_identifier_prefix(kind), value_text(MetamodelRelease::Release20250201));
}

} // namespace bundra::cli
