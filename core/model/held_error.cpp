/*
 * Dereferences a variant's error pointer, turning an empty one into an exception instead of
 * undefined behaviour.
 */
#include "core/model/held_error.hpp"

#include "platform/error/internal_error.hpp"

namespace bundra::model {

const platform::Error& held_error(const platform::ErrorPtr& error) {
    if (!error) throw platform::InternalError("error variant built without its held error");
    return *error;
}

} // namespace bundra::model
