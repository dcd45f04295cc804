#pragma once

#include "core/auth/auth_policy.hpp"
#include "core/auth/auth_spec.hpp"
#include "core/model/project_contents.hpp"
#include "pyapi/python_error.hpp"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bundra::py {

// The policy every HTTP request of one Python call goes through. May run with the interpreter
// lock released: it takes the lock itself to build an exception. An unreadable `BUNDRA_CRED_*`
// set raises the registered `auth` class; the other refusals are ValueError. No message ever
// holds a secret.
pyapi::PyResult<auth::SharedAuthPolicy> build_auth_policy_from_python(const auth::AuthSpec& spec);

// A project the caller's tooling provides under `iri`, with no source files.
struct ProvidedSpec {
    std::string iri;
    model::InterchangeProjectInfoRaw info;
    model::InterchangeProjectMetadataRaw meta;
};

// IRI text as the caller spelled it → the provided versions, in argument order.
using ProvidedMap = std::unordered_map<std::string, std::vector<model::ProjectContents>>;

// Needs the interpreter lock. The first IRI that does not parse ends it and nothing is returned.
pyapi::PyResult<ProvidedMap> build_provided_map(std::vector<ProvidedSpec> provided);

// What a lock or sync treats as provided: the standard libraries unless the caller installs
// them (`include_std`), with the caller's projects in place of any of the same IRI.
ProvidedMap with_standard_libraries(const ProvidedMap& provided, bool include_std);

// The text must be an IRI with a scheme; ValueError "invalid IRI `{}`: {}" otherwise.
pyapi::PyResult<void> parse_iri_arg(std::string_view text);

} // namespace bundra::py
