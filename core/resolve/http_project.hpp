#pragma once

#include "core/project/blocking_project_reader.hpp"
#include "core/project/body_reader.hpp"
#include "core/project/remote_kpar_project.hpp"
#include "core/project/remote_src_project.hpp"
#include "core/resolve/dispatching_project.hpp"
#include "core/resolve/http_project_error.hpp"
#include "core/resolve/reader_union.hpp"

#include "platform/fs/file.hpp"

#include <memory>
#include <variant>

namespace bundra::resolve {

// A source of an HTTP project: the streamed response body of a source tree's file, or the
// extracted member of a downloaded archive.
class HttpSourceReader : public ReaderUnion<project::BodyReader, platform::fs::File> {
public:
    using ReaderUnion::ReaderUnion;
};

namespace http_project_kind {
struct SrcProject {
    using Failure = HttpProjectError::SrcProject;
    project::RemoteSrcProject project;
    const project::RemoteSrcProject& reader() const { return project; }
};
// Held on the heap: an archive project is much larger than a source tree's, and candidates move
// through the resolvers' streams.
struct KparDownloaded {
    using Failure = HttpProjectError::KparDownloaded;
    std::unique_ptr<project::RemoteKparProject> project;
    const project::RemoteKparProject& reader() const { return *project; }
};
} // namespace http_project_kind

// The project at one http(s) URL, which is either a source tree below it or a `.kpar` archive
// at it; the URL alone cannot tell, so a resolver offers both. Every operation is the held
// kind's, its failure carried under the kind's variant.
class HttpProject : public DispatchingProject<HttpProject, HttpProjectError, HttpSourceReader> {
public:
    using SrcProject = http_project_kind::SrcProject;
    using KparDownloaded = http_project_kind::KparDownloaded;
    using Kind = std::variant<SrcProject, KparDownloaded>;

    explicit HttpProject(project::RemoteSrcProject project) : kind_(SrcProject{std::move(project)}) {}
    explicit HttpProject(project::RemoteKparProject project)
        : kind_(KparDownloaded{std::make_unique<project::RemoteKparProject>(std::move(project))}) {}

    const Kind& kind() const { return kind_; }

    // True when the URL is certainly not this kind of project, so the candidate can be dropped
    // unread: a source tree whose two project files are not both answered with success. An
    // archive is never ruled out here (a failed download is only logged) and stays downloaded
    // after a successful probe.
    bool probe_definitely_invalid() const {
        return std::visit([](const auto& k) { return k.reader().probe_invalid(); }, kind_);
    }

private:
    Kind kind_;
};

static_assert(project::AsyncProjectReader<HttpProject>);
static_assert(project::ProjectReader<project::BlockingProjectReader<HttpProject>>);

// The probe of a candidate paired with its runtime.
inline bool probe_definitely_invalid(const project::BlockingProjectReader<HttpProject>& project) {
    return project.inner().probe_definitely_invalid();
}

} // namespace bundra::resolve
