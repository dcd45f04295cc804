/*
 * Builds the texts of the two duplicate-symbol errors, printing each project through
 * `lock_project_to_table`. Its output already ends in a line feed, so an empty line separates the
 * first project from `project 2:`.
 */
#include "core/lock/name_collision_error.hpp"

#include "core/lock/lockfile_writer.hpp"

#include <fmt/format.h>

namespace bundra::lock {

std::string NameCollisionError::message() const {
    return fmt::format("symbol name `{}` is exported more than once in lockfile:\nproject 1:\n{}\nproject 2:\n{}",
                       symbol_, lock_project_to_table(first_), lock_project_to_table(second_));
}

std::string SelfNameCollisionError::message() const {
    return fmt::format("symbol name `{}` is exported more than once by the same project:\n{}", symbol_,
                       lock_project_to_table(project_));
}

} // namespace bundra::lock
