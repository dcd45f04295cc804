/*
 * Gives the yank and remove errors their message and their cause. Both classes visit the case they
 * hold and let overload resolution pick the matching `text_of` and `cause_of`, so a case they
 * share reads the same from either command.
 */
#include "core/operations/index/index_status_error.hpp"

#include "core/index/index_protocol_error.hpp"

#include <fmt/format.h>

namespace bundra::operations {
namespace index_status_error_text {

using C = IndexStatusErrorCases;

std::string text_of(const C::IndexRootNotFound& e) {
    return fmt::format("index root directory `{}` not found", e.index_root);
}
std::string text_of(const C::NotAnIndex& e) {
    return fmt::format("directory `{}` is not an index as it doesn't have {} file; make sure you run `bundra index "
                       "init` in this directory before adding any packages",
                       e.index_root, "index.json");
}
std::string text_of(const C::ProjectNotFound& e) { return fmt::format("Project {} doesn't exist", e.iri); }
std::string text_of(const C::Io& e) { return e.error.message(); }
std::string text_of(const C::InvalidJsonFile& e) {
    return fmt::format("patching json `{}` failed as the current contents are invalid", e.path);
}
std::string text_of(const C::InvalidIri& e) { return e.error.message(); }
std::string text_of(const C::VersionRemoved& e) {
    return fmt::format("{} version {} is removed so it cannot be yanked; removed version can only stay removed", e.iri,
                       e.version);
}
std::string text_of(const C::VersionNotFound& e) {
    return fmt::format("{} version {} does not exist", e.iri, e.version);
}
// The index client refuses the same texts when it builds file URLs; one wording for both.
std::string text_of(const C::UnsafeVersion& e) {
    return index::IndexProtocolError(index::IndexProtocolError::UnsafeVersion{e.version}).message();
}

// The pointer refers into the case held by the error object, so it must not outlive that error.
const platform::Error* cause_of(const C::NotAnIndex& e) { return &e.source; }
// This case shows the wrapped error's message as its own, so the cause is one level further down;
// returning the wrapped error itself would repeat its message in the chain. `InvalidIri` works the
// same way.
const platform::Error* cause_of(const C::Io& e) { return e.error.source(); }
const platform::Error* cause_of(const C::InvalidJsonFile& e) { return &e.source; }
const platform::Error* cause_of(const C::InvalidIri& e) { return e.error.source(); }
// Taken by the cases without an overload above, since an exact non-template match is preferred. A
// new case that carries a cause needs its own overload, or the cause is silently dropped; a
// missing `text_of` instead fails to compile.
template <class V>
const platform::Error* cause_of(const V&) {
    return nullptr;
}

} // namespace index_status_error_text

std::string IndexYankError::message() const {
    return visit([](const auto& v) { return index_status_error_text::text_of(v); });
}

const platform::Error* IndexYankError::source() const {
    return visit([](const auto& v) { return index_status_error_text::cause_of(v); });
}

std::string IndexRemoveError::message() const {
    return visit([](const auto& v) { return index_status_error_text::text_of(v); });
}

const platform::Error* IndexRemoveError::source() const {
    return visit([](const auto& v) { return index_status_error_text::cause_of(v); });
}

} // namespace bundra::operations
