#pragma once

#include "modeler/tables/matrix_assembly.hpp"
#include "modeler/tables/tables_result.hpp"
#include "modeler/tables_module/source_fingerprints.hpp"
#include "pyapi/ref.hpp"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarve::tables_module {

// The declaration of the package that every session-built model carries (43 characters).
std::string synthetic_namespace_source();

// A model built from a set of source files, and what decides whether it is still current.
struct SessionModel {
    std::vector<std::filesystem::path> sources; // normalised, sorted
    std::optional<std::filesystem::path> stdlib_root;
    pyapi::Ref workspace;
    bridge::Model model;
    bridge::Diagnostics model_diagnostics;
    FileStamps stamps; // one per source, taken just before the build
    ContentDigest digest{};
};

// Assembled matrices by view path text; emptied at every rebuild.
class MatrixRenderCache {
public:
    std::optional<tables::RenderedMatrix> lookup(std::string_view view_path);
    void store(std::string view_path, tables::RenderedMatrix matrix);
    void clear();

private:
    std::mutex lock_;
    std::map<std::string, tables::RenderedMatrix, std::less<>> entries_;
};

// What one session keeps. `model` is guarded by the session's own lock, held by the calling
// method; the caches have their inner locks.
struct SessionState {
    explicit SessionState(std::optional<std::filesystem::path> root) : stdlib_root(std::move(root)) {}

    const std::optional<std::filesystem::path> stdlib_root; // fixed at construction
    std::optional<SessionModel> model;
    FileDigestCache file_digests;
    MatrixRenderCache matrix_renders;
};

// The model for `paths`: the cached one while it is current (stamps, then the source-set digest),
// else a new build, which replaces it and empties the matrix cache. A failed build leaves the
// cached model as it was. Needs the session's lock and the interpreter lock.
tables::TablesResult<SessionModel*> acquire_session_model(SessionState& state,
                                                          const std::vector<std::filesystem::path>& paths);

// A new model of `sources` through the workspace module, with stamps taken before the build and
// a zero digest (the caller records the digest it took before); emits the profiling stage "model_build" on success.
tables::TablesResult<SessionModel> build_session_model(const std::vector<std::filesystem::path>& sources,
                                                       const std::optional<std::filesystem::path>& stdlib_root);

// The cheap check: same sources, same root, every stored stamp still equal. Reads no file.
bool sources_unchanged(const SessionModel& model, const std::vector<std::filesystem::path>& sources,
                       const std::optional<std::filesystem::path>& root);

} // namespace quarve::tables_module
