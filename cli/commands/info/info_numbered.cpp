/*
 * Finds the numbering switch of whichever command is held by testing its type at compile time.
 */
#include "cli/commands/info/info_numbered.hpp"

#include <type_traits>

namespace bundra::cli {

bool info_command_numbered(const InfoCommand& command) {
    return std::visit(
        [](const auto& field) {
            using Field = std::decay_t<decltype(field)>;
            // A new list command must derive from one of these bases, or its switch is silently
            // taken as false.
            if constexpr (std::is_base_of_v<ListFieldArgs, Field> || std::is_base_of_v<NumberedArgs, Field>)
                return field.numbered;
            else
                return false;
        },
        command);
}

} // namespace bundra::cli
