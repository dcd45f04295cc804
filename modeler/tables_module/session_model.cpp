/*
 * Keeps a session's built model and decides when it may be reused. acquire_session_model tries the
 * cheapest proof first: equal paths and file stamps, then an equal content digest, and finally a
 * rebuild. Matrix renders are cached beside the model and are valid for that model only.
 */
#include "modeler/tables_module/session_model.hpp"

#include "modeler/tables/profiling.hpp"
#include "modeler/tables/virtual_test_namespace.hpp"
#include "modeler/tables_module/workspace_module.hpp"


namespace quarve::tables_module {
namespace {

bool same_root(const std::optional<std::filesystem::path>& a, const std::optional<std::filesystem::path>& b) {
    // Two absent roots match; an absent and a present one do not.
    if (!a || !b) return !a && !b;
    return same_path(*a, *b);
}

} // namespace

std::string synthetic_namespace_source() {
    return "package '" + std::string(tables::virtual_test_namespace_name) + "';";
}

std::optional<tables::RenderedMatrix> MatrixRenderCache::lookup(std::string_view view_path) {
    std::lock_guard guard(lock_);
    auto found = entries_.find(view_path);
    if (found == entries_.end()) return std::nullopt;
    // The copy is made under the lock, so a later store or clear cannot disturb it.
    return found->second;
}

void MatrixRenderCache::store(std::string view_path, tables::RenderedMatrix matrix) {
    std::lock_guard guard(lock_);
    entries_.insert_or_assign(std::move(view_path), std::move(matrix));
}

void MatrixRenderCache::clear() {
    std::lock_guard guard(lock_);
    entries_.clear();
}

bool sources_unchanged(const SessionModel& model, const std::vector<std::filesystem::path>& sources,
                       const std::optional<std::filesystem::path>& root) {
    // The paths must match before stamps are compared, because stamps are paired with sources by
    // index.
    if (!same_paths(model.sources, sources) || !same_root(model.stdlib_root, root)) return false;
    for (std::size_t i = 0; i < model.sources.size(); ++i)
        if (file_stamp(model.sources[i]) != model.stamps[i]) return false;
    return true;
}

tables::TablesResult<SessionModel> build_session_model(const std::vector<std::filesystem::path>& sources,
                                                       const std::optional<std::filesystem::path>& stdlib_root) {
    // Taken before the build, so that a file edited during it shows a different stamp at the next
    // call.
    FileStamps stamps = file_stamps(sources);
    auto start = tables::ProfilingClock::now();
    auto built = build_workspace(sources, synthetic_namespace_source(), true, stdlib_root);
    if (!built) return std::unexpected(tables::TablesError(std::move(built.error())));
    tables::stage_elapsed_count("model_build", start, sources.size());
    // The digest stays empty here; acquire_session_model fills it in.
    return SessionModel{sources, stdlib_root, std::move(built->workspace), std::move(built->model),
                        std::move(built->diagnostics), std::move(stamps), ContentDigest{}};
}

tables::TablesResult<SessionModel*> acquire_session_model(SessionState& state,
                                                          const std::vector<std::filesystem::path>& paths) {
    std::vector<std::filesystem::path> sources = normalize_source_paths(paths);
    const std::optional<std::filesystem::path>& root = state.stdlib_root;
    if (state.model) {
        SessionModel& cached = *state.model;
        if (sources_unchanged(cached, sources, root)) return &cached;
        // Reached when only stamps differ, as after a file is touched or saved unchanged. Equal
        // content keeps the model and its renders, and the new stamps spare the next call the
        // digest.
        if (same_paths(cached.sources, sources) && same_root(cached.stdlib_root, root)) {
            FileStamps stamps = file_stamps(sources);
            if (state.file_digests.source_set_digest(sources) == cached.digest) {
                cached.stamps = std::move(stamps);
                return &cached;
            }
        }
    }
    // Digested before the build: a file changed while the model is being built then differs
    // from the recorded digest, so the next call rebuilds instead of keeping a stale model.
    ContentDigest digest = state.file_digests.source_set_digest(sources);
    auto built = build_session_model(sources, root);
    // A failed build returns before the state is assigned, so the earlier model and its renders
    // stay in place.
    if (!built) return std::unexpected(std::move(built.error()));
    state.model = std::move(*built);
    // Renders are keyed by view path alone, so old ones would otherwise be served for the new
    // model.
    state.matrix_renders.clear();
    state.model->digest = digest;
    // The pointer leads into the state, so a later rebuild replaces the model behind it.
    return &*state.model;
}

} // namespace quarve::tables_module
