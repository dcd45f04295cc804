/*
 * Gives the interruption error one fixed text, carrying no details.
 */
#include "platform/interrupt/interrupted_error.hpp"

namespace platform::interrupt {

std::string InterruptedError::message() const { return "interrupted"; }

} // namespace platform::interrupt
