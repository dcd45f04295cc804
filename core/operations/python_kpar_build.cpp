/*
 * Runs an archive build on behalf of Python and turns a failure into an exception class plus a
 * message. build_kpar_for_python checks the project path, then the compression name, and only then
 * calls build_kpar. A build error goes through python_exception_class, which visits the error's
 * variant and lets overload resolution on class_of choose the class.
 */
#include "core/operations/python_kpar_build.hpp"

#include "core/operations/build_kpar.hpp"

namespace bundra::operations {
namespace {

PythonExceptionClass class_of(const KparBuildError::ProjectRead&) { return PythonExceptionClass::RuntimeError; }
PythonExceptionClass class_of(const KparBuildError::WorkspaceRead&) { return PythonExceptionClass::RuntimeError; }
PythonExceptionClass class_of(const KparBuildError::Io&) { return PythonExceptionClass::OSError; }
PythonExceptionClass class_of(const KparBuildError::Zip&) { return PythonExceptionClass::OSError; }
PythonExceptionClass class_of(const KparBuildError::LibraryMissing&) { return PythonExceptionClass::RuntimeError; }
// Takes the alternatives without an overload above, since an exact non-template match wins over
// this template: Zip gives OSError. An alternative added to KparBuildError later silently becomes
// a ValueError unless it gets its own overload.
template <class V>
PythonExceptionClass class_of(const V&) {
    return PythonExceptionClass::ValueError;
}

} // namespace

PythonExceptionClass python_exception_class(const KparBuildError& error) {
    return std::visit([](const auto& v) { return class_of(v); }, error.variant());
}

std::expected<void, PythonBuildFailure> build_kpar_for_python(const std::string& output_path,
                                                              const std::optional<std::string>& project_path,
                                                              const std::optional<std::string>& compression) {
    if (!project_path) return std::unexpected(PythonBuildFailure{PythonExceptionClass::NotImplementedError, "TODO"});
    KparCompression method = KparCompression::Deflated;
    // An absent name keeps Deflated, while a name that does not parse returns a ValueError before
    // build_kpar is called.
    if (compression) {
        auto parsed = parse_kpar_compression(*compression);
        if (!parsed)
            return std::unexpected(
                PythonBuildFailure{PythonExceptionClass::ValueError, platform::format_error_chain(parsed.error())});
        method = *parsed;
    }
    auto built = build_kpar(project::LocalSrcProject::at(*project_path), output_path, method, true, true, std::nullopt);
    if (!built)
        return std::unexpected(
            PythonBuildFailure{python_exception_class(built.error()), platform::format_error_chain(built.error())});
    return {};
}

} // namespace bundra::operations
