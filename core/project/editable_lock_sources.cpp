/*
 * Starts from the editable entry alone and asks the local project for its own sources only when
 * they are wanted, so a failure there cannot reach a caller that left them out.
 */
#include "core/project/editable_lock_sources.hpp"

namespace bundra::project {

ProjectResult<std::vector<Source>> editable_lock_sources(const LocalSrcProject& project,
                                                         const std::string& editable_path, bool include_own_sources,
                                                         const LockContext& context) {
    std::vector<Source> sources{Source{Source::Editable{editable_path}}};
    if (!include_own_sources) return sources;
    auto own = local_src_lock_sources(project, context);
    if (!own) return std::unexpected(std::move(own.error()));
    sources.insert(sources.end(), own->begin(), own->end());
    return sources;
}

} // namespace bundra::project
