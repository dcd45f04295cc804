/*
 * Gives a lock failure the text and the cause of the error it holds. An overload of `held_of`
 * picks that error for each variant, so a new variant needs its own overload to compile.
 */
#include "core/model/lock_projects_error.hpp"

#include "core/model/held_error.hpp"

namespace bundra::model {
namespace {

const platform::Error& held_of(const LockProjectsError::InputProjectError& e) { return held_error(e.error); }
const platform::Error& held_of(const LockProjectsError::InputProjectCanonicalizationError& e) { return e.error; }
const platform::Error& held_of(const LockProjectsError::LockError& e) { return held_error(e.error); }

} // namespace

const platform::Error& LockProjectsError::held() const {
    return std::visit([](const auto& v) -> const platform::Error& { return held_of(v); }, variant());
}

std::string LockProjectsError::message() const { return held().message(); }

// The held error's own cause, not the held error, since `message` has already shown that one.
const platform::Error* LockProjectsError::source() const { return held().source(); }

} // namespace bundra::model
