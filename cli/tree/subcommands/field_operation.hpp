#pragma once

#include "cli/tree/subcommands/info_command.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace bundra::cli {

// A field of `.project.json` (`Name` to `Usage`) or of `.meta.json` (`Index` to `Checksum`),
// in the order the two files list them.
enum class InfoField {
    Name,
    Publisher,
    Description,
    Version,
    License,
    Maintainer,
    Website,
    Topic,
    Usage,
    Index,
    Created,
    Metamodel,
    IncludesDerived,
    IncludesImplied,
    Checksum,
};

enum class ListField { Maintainer, Topic };

// The new value of a settable field: a text, a whole list (maintainer, topic; from the
// command line always one item) or a boolean (includesDerived, includesImplied).
struct FieldValue {
    InfoField field;
    std::variant<std::string, std::vector<std::string>, bool> value;
    friend bool operator==(const FieldValue&, const FieldValue&) = default;
};

struct FieldGet {
    InfoField field;
    friend bool operator==(const FieldGet&, const FieldGet&) = default;
};
struct FieldSet {
    FieldValue value;
    friend bool operator==(const FieldSet&, const FieldSet&) = default;
};
// Only for the clearable fields: description, license, maintainer, website, topic,
// metamodel, includesDerived, includesImplied.
struct FieldClear {
    InfoField field;
    friend bool operator==(const FieldClear&, const FieldClear&) = default;
};
struct FieldAdd {
    ListField field;
    std::vector<std::string> items;
    friend bool operator==(const FieldAdd&, const FieldAdd&) = default;
};
struct FieldRemove {
    ListField field;
    std::uint64_t position;
    friend bool operator==(const FieldRemove&, const FieldRemove&) = default;
};

using FieldOperation = std::variant<FieldGet, FieldSet, FieldClear, FieldAdd, FieldRemove>;

// What a field command asks for. Two operations at once cannot come from the parser (the
// field's group refuses them) and are a fault of the program.
FieldOperation info_command_to_field_op(InfoCommand command);

FieldOperation list_field_operation(ListField field, std::optional<std::string> set, bool clear,
                                    std::optional<std::string> add, std::optional<std::uint64_t> remove);

// The standard identifier of the kind's metamodel at release 20250201.
std::string metamodel_iri(MetamodelKind kind);

} // namespace bundra::cli
