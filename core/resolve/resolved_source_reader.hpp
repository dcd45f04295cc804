#pragma once

#include "core/project/blocking_source_reader.hpp"
#include "core/resolve/http_project.hpp"
#include "core/resolve/reader_union.hpp"

#include "platform/fs/file.hpp"

namespace bundra::resolve {

// A reader of one source of a resolved project: an open file (local kinds, a git checkout, a
// cached or dangling copy), or the reader of an HTTP project or of an index entry's archive
// with its share of the runtime.
class ResolvedSourceReader : public ReaderUnion<platform::fs::File, project::BlockingSourceReader<HttpSourceReader>,
                                                project::BlockingSourceReader<platform::fs::File>> {
public:
    using ReaderUnion::ReaderUnion;
};

} // namespace bundra::resolve
