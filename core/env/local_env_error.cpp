/*
 * Turns each variant of the environment's error into its message and its cause. `message()` and
 * `source()` visit the held variant, and overload resolution picks `text_of` or `cause_of` for it;
 * a variant without an overload of its own falls to the template, which borrows the text of
 * `project::ProjectError` or gives no cause. A failed move builds its cause as an object in its
 * constructor, since `source()` hands out a plain pointer and something has to own what it points
 * to.
 */
#include "core/env/local_env_error.hpp"

#include <fmt/format.h>

#include <optional>
#include <utility>

namespace bundra::env {
namespace local_env_error_text {

using E = LocalEnvError;

// Where what could not be moved back was kept, so that the user can recover it by hand.
std::optional<platform::MessageError> kept_note(const project::CopyProjectTreeFailure& failure) {
    std::string note;
    // A kept work area is mentioned only when the restoring move failed too; without that error it
    // adds nothing to the note.
    if (failure.kept_work_area && failure.restore_error)
        note = fmt::format("the items not moved back were kept in `{}`", *failure.kept_work_area);
    if (failure.complete_copy)
        note += fmt::format("{}the only complete copy of a moved tree is `{}`", note.empty() ? "" : "; ",
                            *failure.complete_copy);
    if (note.empty()) return std::nullopt;
    return platform::MessageError(std::move(note));
}

// The error of the restoring move, if any, then where things were kept.
class RestoreFailure final : public platform::Error {
public:
    explicit RestoreFailure(const project::CopyProjectTreeFailure& failure)
        : error_(failure.restore_error), kept_(kept_note(failure)) {}
    std::string message() const override { return error_ ? error_->message() : kept_->message(); }
    // Without a restoring error the note is already the message, so giving it as the cause as well
    // would print it twice.
    const platform::Error* source() const override { return error_ && kept_ ? &*kept_ : nullptr; }

private:
    std::optional<platform::fs::FsIoError> error_;
    std::optional<platform::MessageError> kept_;
};

std::string text_of(const E::Path& e) { return fmt::format("path error: {}", e.error.message()); }
std::string text_of(const E::AlreadyExists& e) { return fmt::format("already exists: {}", e.message); }
std::string text_of(const E::TryMove& e) {
    const auto& failure = e.failure();
    // The same test, negated, as in the constructor of `TryMove`: the "recovered" text goes with a
    // null `restore_failure()`, the other one with a cause.
    if (!failure.restore_error && !failure.complete_copy)
        return fmt::format("recovered from failure: {}", failure.error.message());
    return fmt::format("failed and may have left the directory in inconsistent state:\n{}", failure.error.message());
}
std::string text_of(const E::LocalRead& e) { return e.error.message(); }
std::string text_of(const E::AddProject& e) { return e.error.message(); }
std::string text_of(const E::ProjectNotFound& e) { return fmt::format("project `{}` not found in env", e.iri); }
// The variants shared with a project directory's error print as that error does.
template <class V>
std::string text_of(const V& shared) {
    // Compiles only for types that `ProjectError` can hold, so a variant of the environment's own
    // needs an overload above.
    return project::ProjectError(shared).message();
}

// Points into the variant itself, so it is valid only while the error object lives.
const platform::Error* cause_of(const E::Path& e) { return &e.error; }
const platform::Error* cause_of(const E::Io& e) { return e.source.source(); }
const platform::Error* cause_of(const E::TryMove& e) { return e.restore_failure(); }
const platform::Error* cause_of(const E::LocalRead& e) { return e.error.source(); }
const platform::Error* cause_of(const E::AddProject& e) { return e.error.source(); }
const platform::Error* cause_of(const E::ImpossibleRelativePath& e) { return &e.error; }
const platform::Error* cause_of(const E::TooLarge& e) { return &e.refusal; }
template <class V>
const platform::Error* cause_of(const V&) {
    return nullptr;
}

} // namespace local_env_error_text

LocalEnvErrorVariants::TryMove::TryMove(project::CopyProjectTreeFailure failure) : failure_(std::move(failure)) {
    // Tests the member, as the parameter has been moved from by now. One of the two being set also
    // guarantees `RestoreFailure` a message.
    if (failure_.restore_error || failure_.complete_copy)
        restore_failure_ = platform::make_error<local_env_error_text::RestoreFailure>(failure_);
}

LocalEnvError::LocalEnvError(const project::ProjectError& error)
    : VariantError(std::visit([](const auto& v) -> Variant { return v; }, error.variant())) {}

std::string LocalEnvError::message() const {
    return visit([](const auto& v) { return local_env_error_text::text_of(v); });
}

const platform::Error* LocalEnvError::source() const {
    return visit([](const auto& v) { return local_env_error_text::cause_of(v); });
}

} // namespace bundra::env
