/*
 * Supplies the support address set at build time and the message telling a user that failed filter
 * evaluations caused some values to be skipped.
 */
#include "modeler/tables/filter_errors_note.hpp"

#include <fmt/format.h>

namespace quarve::tables {

std::string_view support_email() { return QUARVE_SUPPORT_EMAIL; }

std::string filter_errors_skipped_text() {
    return fmt::format("Some element values were skipped because filter evaluation resulted in an error. Please "
                       "email {} and attach the Quarve output channel logs.",
                       support_email());
}

} // namespace quarve::tables
