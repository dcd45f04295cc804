// `do_info_py` and `do_versions_py`: a project looked up by IRI through the standard resolvers,
// with no local project; the interpreter lock is released for the lookup.
#include "bindings/argument_records.hpp"
#include "bindings/error_text.hpp"
#include "bindings/log_targets.hpp"
#include "bindings/project_functions.hpp"
#include "bindings/project_model_values.hpp"
#include "bindings/python_function.hpp"
#include "bindings/python_log_bridge.hpp"
#include "bindings/registered_errors.hpp"
#include "bindings/rejected_fetch.hpp"
#include "bindings/resolution_error.hpp"
#include "bindings/resolver_setup.hpp"
#include "core/model/checked_iri.hpp"
#include "core/resolve/candidate_item.hpp"
#include "core/resolve/info_lookup.hpp"
#include "platform/log/logger.hpp"
#include "platform/semver/version.hpp"

#include <algorithm>

namespace bundra::py {
namespace {

constexpr const char* info_parameters[] = {"uri", "resolution", "auth"};
constexpr const char* versions_parameters[] = {"iri", "resolution", "auth"};
const pyapi::Signature info_signature{"do_info_py", info_parameters, 3};
const pyapi::Signature versions_signature{"do_versions_py", versions_parameters, 3};

// Plain C++ copies of the call's arguments. The lookup runs with the interpreter lock released and
// reads this record, so no Python object may be kept in it.
struct LookupArguments {
    std::string iri;
    // Empty when Python passes None, which stays distinct from a record whose keys all took their
    // defaults.
    std::optional<ResolutionSpec> resolution;
    auth::AuthSpec spec;
};

// Starts from the values that None stands for and replaces them only when an argument was given.
// The conversions touch Python objects, so this must run before the lock is released.
LookupArguments lookup_arguments(const CallArguments& arguments) {
    LookupArguments lookup{arguments.text(0), std::nullopt, no_auth_spec()};
    if (arguments.raw(1) != Py_None) lookup.resolution = arguments.convert(1, resolution_spec_from_python);
    if (arguments.raw(2) != Py_None) lookup.spec = arguments.convert(2, auth_spec_from_python);
    return lookup;
}

// The IRI checked as an argument, then as the usage to resolve; the exception is made with the
// interpreter lock taken for the moment.
pyapi::PyResult<resolve::ResolvableUsage> usage_of(const std::string& iri) {
    if (auto checked = pyapi::made_with_lock([&] { return parse_iri_arg(iri); }); !checked)
        return std::unexpected(std::move(checked.error()));
    auto parsed = model::parse_checked_iri(iri);
    if (!parsed)
        return std::unexpected(builtin_error_with_lock(PyExc_ValueError, platform::format_error_chain(*parsed.error())));
    return resolve::ResolvableUsage::of_iri(std::move(*parsed));
}

// Gives both lookups the same error translation. The auth spec and the policy's URL credentials go
// along with the failure, so the resolver setup must still be alive when this is called.
template <class E>
pyapi::PythonError lookup_error(const resolve::UsageResolutionError<E>& error, const LookupArguments& lookup,
                                const CallResolver& setup) {
    return resolution_error_to_python(error, lookup.spec, setup.policy->url_credentials(),
                                      [](const E& failure) { return describe_rejected_fetch(failure); });
}

// Runs without the interpreter lock and returns failures as values. The resolver is set up before
// the IRI is checked, so a failing setup is reported ahead of a bad IRI.
pyapi::PyResult<resolve::ProjectInfoAndMeta> info_for_python(const LookupArguments& lookup) {
    auto setup = resolver_setup(lookup.resolution, lookup.spec);
    if (!setup) return std::unexpected(std::move(setup.error()));
    auto usage = usage_of(lookup.iri);
    if (!usage) return std::unexpected(std::move(usage.error()));
    auto found = resolve::info_resolve_candidates(*usage, setup->resolver);
    if (!found) return std::unexpected(lookup_error(found.error(), lookup, *setup));
    return std::move(*found);
}

struct VersionsFound {
    // Highest first and without repeats once versions_for_python returns.
    std::vector<platform::semver::Version> versions;
    // Version texts that are not semantic versions, in the order the candidates came and with
    // repeats kept.
    std::vector<std::string> ignored;
};

// Resolves the usage, sorts each candidate's version into parsed or ignored, then orders the
// parsed ones. An outcome without candidates is an error, but a single bad candidate is only
// logged and passed over.
pyapi::PyResult<VersionsFound> versions_for_python(const LookupArguments& lookup) {
    using Error = resolve::UsageResolutionError<resolve::CombinedResolverError>;
    auto setup = resolver_setup(lookup.resolution, lookup.spec);
    if (!setup) return std::unexpected(std::move(setup.error()));
    auto usage = usage_of(lookup.iri);
    if (!usage) return std::unexpected(std::move(usage.error()));
    auto answer = setup->resolver.resolve(*usage);
    if (!answer) return std::unexpected(lookup_error(Error(Error::Resolution{std::move(answer.error())}), lookup, *setup));
    // `candidates` points into `answer`, which therefore has to stay alive until the loop below
    // has ended.
    auto* candidates = answer->candidates();
    if (candidates == nullptr) {
        // Relies on an outcome without candidates carrying a reason. Moving the text out does not
        // change which alternative the variant holds, so the tests below still pick the right
        // error.
        std::string reason = std::move(*answer->reason());
        if (std::holds_alternative<resolve::outcome::NotFound>(answer->variant()))
            return std::unexpected(lookup_error(Error(Error::NotFound{*usage, std::move(reason)}), lookup, *setup));
        if (std::holds_alternative<resolve::outcome::UnsupportedUsageType>(answer->variant()))
            return std::unexpected(lookup_error(Error(Error::UnsupportedUsage{*usage, std::move(reason)}), lookup, *setup));
        return std::unexpected(lookup_error(Error(Error::NoResolve{*usage, std::move(reason)}), lookup, *setup));
    }

    VersionsFound found;
    // Nothing here ends the loop: an unreadable or undeclared version logs a warning and drops the
    // candidate from both lists.
    const auto consider = [&](const auto& project) {
        auto version = project.read_version();
        if (!version) {
            platform::log::warn(log_targets::versions, "ignoring a project because: {}",
                                platform::format_error_chain(version.error()));
            return;
        }
        if (!*version) {
            platform::log::warn(log_targets::versions, "ignoring a candidate of `{}` that declares no version",
                                lookup.iri);
            return;
        }
        // The first dereference opens the result, the second the optional, both checked above.
        // "1.2.0" parses and joins `versions`; "latest" does not and is kept as text in `ignored`.
        if (auto parsed = platform::semver::Version::parse(**version))
            found.versions.push_back(std::move(*parsed));
        else
            found.ignored.push_back(std::move(**version));
    };
    // For items that are errors rather than projects; these are logged at debug level only.
    const auto skip = [](const auto& error) {
        platform::log::debug(log_targets::versions, "skipping candidate project: {}",
                             platform::format_error_chain(error));
    };
    while (auto item = candidates->next())
        resolve::visit_candidate_item(*item, consider, skip);
    // Sorting puts equal versions side by side, which unique needs. For 1.0.0, 2.0.0, 1.0.0 the
    // sorted list is 2.0.0, 1.0.0, 1.0.0, and 2.0.0, 1.0.0 remains.
    std::ranges::sort(found.versions, std::greater<>{});
    // Equal in every part, build metadata included.
    auto repeated = std::ranges::unique(found.versions);
    // unique only moves the kept versions to the front, so the leftover tail has to be erased.
    found.versions.erase(repeated.begin(), repeated.end());
    return found;
}

// Runs the work while the guard holds the lock released. The result is built before the guard is
// destroyed, so neither the work nor the making of its result may touch Python objects without
// taking the lock.
template <class Work>
auto released(Work&& work) {
    pyapi::ReleaseGil released;
    return work();
}

PyObject* do_info_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(info_signature, args, nargs, kwnames, [](const CallArguments& arguments) {
        LookupArguments lookup = lookup_arguments(arguments);
        install_python_log_bridge();
        auto found = released([&] { return info_for_python(lookup); });
        // Raising waits until `released` has returned, when this thread holds the lock again.
        resolve::ProjectInfoAndMeta records = pyapi::value_or_raise(std::move(found));
        return pyapi::value_or_raise(project_model_to_python(records.info, records.meta));
    });
}

PyObject* do_versions_py(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return run_python_function(versions_signature, args, nargs, kwnames, [](const CallArguments& arguments) {
        LookupArguments lookup = lookup_arguments(arguments);
        install_python_log_bridge();
        // The lambda captures `lookup` by reference, which is sound because the call finishes
        // before this function goes on.
        auto found = released([&] { return versions_for_python(lookup); });
        VersionsFound versions = pyapi::value_or_raise(std::move(found));
        std::vector<std::string> texts;
        texts.reserve(versions.versions.size());
        for (const auto& version : versions.versions)
            texts.push_back(version.to_string());
        // The IRI goes back exactly as the caller spelled it, not in its parsed form.
        pyapi::Ref iri = pyapi::str(lookup.iri);
        pyapi::Ref listed = pyapi::value_or_raise(pyapi::text_list_to_python(texts));
        pyapi::Ref ignored = pyapi::value_or_raise(pyapi::text_list_to_python(versions.ignored));
        // PyTuple_Pack takes its own references to the three items, so the local Refs can release
        // theirs as usual.
        return pyapi::Ref::checked(PyTuple_Pack(3, iri.get(), listed.get(), ignored.get()));
    });
}

} // namespace

PyMethodDef& info_method() {
    static PyMethodDef method =
        fast_method("do_info_py", &do_info_py, "do_info_py(uri, resolution, auth)\n--\n\n");
    return method;
}

// The docstring gives the order of the returned tuple, which must match the PyTuple_Pack call in
// do_versions_py.
PyMethodDef& versions_method() {
    static PyMethodDef method =
        fast_method("do_versions_py", &do_versions_py,
                    "do_versions_py(iri, resolution, auth)\n--\n\n"
                    "`(iri, versions highest first, ignored non-semver strings)`.");
    return method;
}

} // namespace bundra::py
