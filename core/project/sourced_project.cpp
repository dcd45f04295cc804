/*
 * Forwards each operation to the project held in the `kind_` variant. `std::visit` selects the
 * kind, its `reader()` gives the project to ask, and `under_kind` puts a failure under that kind's
 * variant, so callers handle one error type and can still tell the kinds apart. Operations that
 * only some kinds offer are detected at compile time from the methods of the reader.
 */
#include "core/project/sourced_project.hpp"

#include "platform/error/internal_error.hpp"

namespace bundra::project {

namespace {

// The held project's answer, its failure put under the kind's variant.
template <class K, class T, class E>
std::expected<T, SourcedProjectError> under_kind(std::expected<T, E> result) {
    if (!result) return std::unexpected(SourcedProjectError(typename K::Failure{std::move(result.error())}));
    return std::move(*result);
}

// A void result has no value to move out, which the general template would try to do. This
// overload is more specialized, so it is chosen for such results.
template <class K, class E>
std::expected<void, SourcedProjectError> under_kind(std::expected<void, E> result) {
    if (!result) return std::unexpected(SourcedProjectError(typename K::Failure{std::move(result.error())}));
    return {};
}

// Inside a visitor `decltype(k)` is a const reference; it must be stripped before `K::Failure` can
// be named or `K` compared with a kind.
template <class K>
using KindOf = std::decay_t<K>;

} // namespace

std::expected<model::ProjectFiles, SourcedProjectError> SourcedProject::read_project() const {
    return std::visit([](const auto& k) { return under_kind<KindOf<decltype(k)>>(k.reader().read_project()); }, kind_);
}

std::expected<SourcedSourceReader, SourcedProjectError> SourcedProject::read_source(std::string_view path) const {
    return std::visit(
        [&](const auto& k) -> std::expected<SourcedSourceReader, SourcedProjectError> {
            // The kinds return different reader types, and each must be an alternative of
            // `SourcedSourceReader::Variant`, or the construction below does not compile.
            auto reader = under_kind<KindOf<decltype(k)>>(k.reader().read_source(path));
            if (!reader) return std::unexpected(std::move(reader.error()));
            return SourcedSourceReader(std::move(*reader));
        },
        kind_);
}

// Tests only whether the call compiles. A kind whose reader gains `stream_source` is therefore
// picked up by `streams_sources` and `stream_source` together, with no list to update.
template <class K>
concept StreamingKind = requires(const K& k, std::string_view path, const MemberSink& sink) {
    k.reader().stream_source(path, sink);
};

bool SourcedProject::streams_sources() const {
    return std::visit([](const auto& k) { return StreamingKind<KindOf<decltype(k)>>; }, kind_);
}

std::expected<void, SourcedProjectError> SourcedProject::stream_source(std::string_view path,
                                                                      const MemberSink& sink) const {
    return std::visit(
        [&](const auto& k) -> std::expected<void, SourcedProjectError> {
            using K = KindOf<decltype(k)>;
            // The call must be discarded at compile time for kinds without the method. Callers ask
            // `streams_sources` first, since a wrong kind throws here instead of returning an
            // error.
            if constexpr (StreamingKind<K>)
                return under_kind<K>(k.reader().stream_source(path, sink));
            else
                throw platform::InternalError("BUG: a source streamed from a project kind that only opens readers");
        },
        kind_);
}

const KparArchive* SourcedProject::opened_kpar_archive() const {
    return std::visit(
        [](const auto& k) -> const KparArchive* {
            if constexpr (requires { k.reader().opened_kpar_archive(); })
                return k.reader().opened_kpar_archive();
            else
                return nullptr;
        },
        kind_);
}

std::expected<std::vector<Source>, SourcedProjectError> SourcedProject::lock_sources(const LockContext& context) const {
    return std::visit(
        [&](const auto& k) {
            using K = KindOf<decltype(k)>;
            // `Editable::reader()` is a plain `LocalSrcProject`, so the general branch would
            // compile for it too, but would leave out the editable path.
            if constexpr (std::is_same_v<K, Editable>)
                return under_kind<K>(editable_lock_sources(k.project.project, k.project.editable_path,
                                                           k.project.with_local_source, context));
            else
                return under_kind<K>(k.reader().lock_sources(context));
        },
        kind_);
}

std::expected<std::optional<StoredChecksum>, SourcedProjectError> SourcedProject::stored_checksum_hex() const {
    return std::visit([](const auto& k) { return under_kind<KindOf<decltype(k)>>(k.reader().stored_checksum_hex()); },
                      kind_);
}

} // namespace bundra::project
