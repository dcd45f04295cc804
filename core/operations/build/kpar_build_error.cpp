/*
 * Turns each kind of build failure into its text and, where there is one, its underlying cause.
 * Both public methods visit the stored alternative and let overload resolution on its type pick
 * the function. The text overloads have no fallback, so an alternative without one does not
 * compile, while the cause lookup falls back to null.
 */
#include "core/operations/build/kpar_build_error.hpp"

#include <fmt/format.h>

namespace bundra::operations {
namespace kpar_build_error_text {

using E = KparBuildError;

std::string text_of(const E::ProjectRead& e) { return e.error.message(); }
std::string text_of(const E::WorkspaceRead& e) { return e.error.message(); }
std::string text_of(const E::Io& e) { return e.error.message(); }
// For `name` "meta" this reads "project's `.meta.json` is invalid"; what is wrong inside the file
// comes only through cause_of.
std::string text_of(const E::Validation& e) { return fmt::format("project's `.{}.json` is invalid", e.name); }
std::string text_of(const E::Extract& e) { return e.text; }
std::string text_of(const E::LibraryMissing& e) { return e.error.message(); }
std::string text_of(const E::UnknownFormat& e) {
    return fmt::format("unknown file format of `{}`, only SysML v2 (.sysml) and KerML (.kerml) files are supported",
                       e.path);
}
std::string text_of(const E::MissingInfoMeta&) {
    return "missing project info file `.project.json` and metadata file `.meta.json`";
}
std::string text_of(const E::MissingInfo&) { return "missing project info file `.project.json`"; }
std::string text_of(const E::MissingMeta&) { return "missing project metadata file `.meta.json`"; }
std::string text_of(const E::Zip& e) { return e.error.message(); }
std::string text_of(const E::Serialize& e) {
    // The text carries the JSON error itself, after the message, because cause_of gives null for
    // this alternative.
    return fmt::format("project serialization error: {}: {}", e.message, e.error.message());
}
std::string text_of(const E::PathUsage& e) {
    return fmt::format("project includes a path usage `{}`,\nwhich is unlikely to be available on other computers at "
                       "the same path",
                       e.usage);
}
std::string text_of(const E::WorkspaceMetamodelConflict& e) {
    return fmt::format("workspace sets metamodel `{}`, but project `{}` sets a different metamodel `{}` in "
                       "`.meta.json`;\nremove the metamodel from the project's `.meta.json` or from `.workspace.json`",
                       e.workspace_metamodel, e.project_path, e.project_metamodel);
}
std::string text_of(const E::MissingIndexSymbol& e) {
    return fmt::format("file `{}` is missing symbol `{}` found in index", e.path, e.symbol);
}
std::string text_of(const E::UnsafeVersion& e) {
    return fmt::format("version `{}` cannot be part of an archive file name: it must hold no `/` or NUL",
                       e.version);
}

// The two read failures forward their error's cause; a validation failure is caused by the
// validation error itself.
const platform::Error* cause_of(const E::ProjectRead& e) { return e.error.source(); }
const platform::Error* cause_of(const E::WorkspaceRead& e) { return e.error.source(); }
// Points into the alternative that was passed in, so the pointer must not outlive that error.
const platform::Error* cause_of(const E::Validation& e) { return &e.source; }
template <class V>
const platform::Error* cause_of(const V&) {
    // A plain overload wins over this template when both match equally well. An alternative that
    // gains a cause needs its own overload above, or its cause is silently dropped.
    return nullptr;
}

} // namespace kpar_build_error_text

std::string KparBuildError::message() const {
    return visit([](const auto& v) { return kpar_build_error_text::text_of(v); });
}

const platform::Error* KparBuildError::source() const {
    return visit([](const auto& v) { return kpar_build_error_text::cause_of(v); });
}

} // namespace bundra::operations
