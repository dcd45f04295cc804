/*
 * Narrows a project read whose two records may each be absent to a pair that is surely complete,
 * or to an error naming what is absent. `require_project_files` consumes the read result and picks
 * the error alternative, and `ProjectFilesError` turns that alternative into text. The error is a
 * template over the reader's own error type, so one check serves project kinds that fail in
 * different ways.
 */
#pragma once

#include "core/model/local_src_project.hpp"
#include "platform/error/error.hpp"

#include <expected>
#include <string>
#include <utility>
#include <variant>

namespace bundra::project {

// A project that must have both `.project.json` and `.meta.json`, read with errors `E`.
template <class E>
class ProjectFilesError final : public platform::Error {
public:
    struct MissingProject {};
    struct MissingInfo {};
    struct MissingMeta {};
    // The read failure itself, shown as it is.
    struct InvalidProject {
        E error;
    };
    using Variant = std::variant<MissingProject, MissingInfo, MissingMeta, InvalidProject>;

    // Takes one of the alternatives or a whole `Variant`; the constraint drops this constructor
    // for types the variant cannot be built from.
    template <class V>
    requires std::constructible_from<Variant, V&&> ProjectFilesError(V&& variant)
        : variant_(std::forward<V>(variant)) {}

    const Variant& variant() const { return variant_; }

    std::string message() const override {
        return std::visit(
            []<class V>(const V& v) -> std::string {
                // The last branch takes whatever is not named before it, so a new alternative
                // without an `error` member stops compiling here.
                if constexpr (std::is_same_v<V, MissingProject>)
                    return "project is missing";
                else if constexpr (std::is_same_v<V, MissingInfo>)
                    return "project has .meta.json but not .project.json";
                else if constexpr (std::is_same_v<V, MissingMeta>)
                    return "project has .project.json but not .meta.json";
                else
                    return v.error.message();
            },
            variant_);
    }

    // `message()` already shows the wrapped error's own text, so the chain goes on with that
    // error's source; returning the error itself would print it twice.
    const platform::Error* source() const override {
        if (const auto* invalid = std::get_if<InvalidProject>(&variant_)) return invalid->error.source();
        return nullptr;
    }

private:
    Variant variant_;
};

// Both records of a project read by `read_project`, or why not both are there.
using CompleteProject = std::pair<model::InterchangeProjectInfoRaw, model::InterchangeProjectMetadataRaw>;

template <class E>
std::expected<CompleteProject, ProjectFilesError<E>> require_project_files(std::expected<model::ProjectFiles, E> read) {
    using Error = ProjectFilesError<E>;
    if (!read) return std::unexpected(Error(typename Error::InvalidProject{std::move(read.error())}));
    auto& [info, meta] = *read;
    // Both absent must be tested first: otherwise an empty project would be reported as having
    // `.meta.json`.
    if (!info && !meta) return std::unexpected(Error(typename Error::MissingProject{}));
    if (!info) return std::unexpected(Error(typename Error::MissingInfo{}));
    if (!meta) return std::unexpected(Error(typename Error::MissingMeta{}));
    return CompleteProject(std::move(*info), std::move(*meta));
}

} // namespace bundra::project
