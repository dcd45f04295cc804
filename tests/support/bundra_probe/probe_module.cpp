// Test-only entry points into the package-manager bindings: raising each registered kind,
// converting project models, lock and environment entries, authentication specifications and
// provided projects; a call that the host's end holds.
#include "bindings/auth_from_python.hpp"
#include "bindings/kpar_build_error_class.hpp"
#include "bindings/lock_env_values.hpp"
#include "bindings/project_model_values.hpp"
#include "bindings/registered_errors.hpp"
#include "bindings/resolution_error.hpp"
#include "core/lock/lockfile_writer.hpp"
#include "pyapi/call_interruption.hpp"
#include "pyapi/guard.hpp"
#include "pyapi/python_error.hpp"
#include "pyapi/value_extract.hpp"

#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace bundra;
using pyapi::PyResult;
using pyapi::Ref;

// The returned reference is borrowed from the argument tuple. It stays valid for the length of the
// call and must not be released.
PyObject* single_argument(PyObject* args) {
    if (PyTuple_Size(args) != 1) pyapi::raise(PyExc_TypeError, "one argument expected");
    return PyTuple_GetItem(args, 0);
}

// A chain of errors, outermost first.
class ChainError final : public platform::Error {
public:
    // The cause is fixed at construction and never changes. The innermost error has a null cause.
    ChainError(std::string text, std::shared_ptr<const ChainError> cause)
        : text_(std::move(text)), cause_(std::move(cause)) {}
    std::string message() const override { return text_; }
    // Lends a plain pointer that lives as long as this error does. Null ends a walk along the
    // chain.
    const platform::Error* source() const override { return cause_.get(); }

private:
    std::string text_;
    std::shared_ptr<const ChainError> cause_;
};

// Builds from the last text back to the first, because an error needs its cause when it is made.
// For {"a", "b"} it makes b without a cause, then a caused by b, and returns a. No texts give
// null.
std::shared_ptr<const ChainError> chain_from(const std::vector<std::string>& texts) {
    std::shared_ptr<const ChainError> chain;
    for (auto it = texts.rbegin(); it != texts.rend(); ++it)
        chain = std::make_shared<const ChainError>(*it, chain);
    return chain;
}

// raise_error(kind, message, keywords): raises through the raiser of that kind ("project", …,
// "sync"); "env_chain" and "runtime_chain" take a list of texts, outermost first.
PyObject* raise_error(PyObject*, PyObject* args) {
    // Every path through the lambda ends in a raise, so its return type has to be written out; it
    // could not be deduced as PyObject*.
    return pyapi::guarded([&]() -> PyObject* {
        PyObject* kind_object = nullptr;
        PyObject* message_object = nullptr;
        PyObject* keywords = nullptr;
        // The third argument is optional and leaves `keywords` null when omitted. The parsed
        // objects are borrowed from the tuple.
        if (!PyArg_ParseTuple(args, "OO|O", &kind_object, &message_object, &keywords)) throw pyapi::PythonErrorSet();
        std::string kind = pyapi::value_or_raise(pyapi::extract_text(kind_object));
        // The chain kinds are handled first because their message is a list of texts, which the
        // single-text extraction further down does not expect.
        if (kind == "env_chain" || kind == "runtime_chain") {
            auto chain = chain_from(pyapi::value_or_raise(pyapi::extract_text_list(message_object)));
            std::move(kind == "env_chain" ? py::env_error_to_python(*chain) : py::runtime_error_from_chain(*chain))
                .raise();
        }
        std::string message = pyapi::value_or_raise(pyapi::extract_text(message_object));
        // These four kinds run with the lock held and are the ones that receive the keywords.
        if (kind == "project") std::move(py::raise_project_error(message, keywords)).raise();
        if (kind == "env") std::move(py::raise_env_error(message, keywords)).raise();
        if (kind == "solve") std::move(py::raise_solve_error(message, keywords)).raise();
        if (kind == "sync") std::move(py::raise_registered(py::ErrorKind::Sync, message, keywords)).raise();
        // The raisers of these kinds take the message alone, so keywords given with them have no
        // effect.
        if (kind == "resolution" || kind == "auth" || kind == "index_protocol" || kind == "not_found") {
            // The last arm of the choice is index_protocol, the one kind left after the three
            // tests. A kind added to the condition above needs its own arm, or it would land
            // there.
            auto raiser = kind == "resolution"  ? &py::raise_resolution_error
                          : kind == "auth"      ? &py::raise_auth_error
                          : kind == "not_found" ? &py::raise_not_found_error
                                                : &py::raise_index_protocol_error;
            // These raisers take the lock themselves, as they do from released work.
            std::optional<pyapi::PythonError> error;
            {
                pyapi::ReleaseGil released;
                error.emplace(raiser(message));
            }
            std::move(*error).raise();
        }
        pyapi::raise(PyExc_ValueError, "unknown kind " + kind);
    });
}

// resolution_error(variant, form, status): raises a failed lookup of `urn:kpar:geo` under a bearer
// policy for `https://idx.example/**`; `form` and `status` describe a resolver failure.
PyObject* resolution_error(PyObject*, PyObject* args) {
    return pyapi::guarded([&]() -> PyObject* {
        const char* variant = nullptr;
        const char* form = nullptr;
        int status = 0;
        // All three arguments are required, even for variants that make no use of the form and
        // status. The two texts point into the argument strings, which live as long as the call.
        if (!PyArg_ParseTuple(args, "ssi", &variant, &form, &status)) throw pyapi::PythonErrorSet();
        using Error = resolve::UsageResolutionError<platform::MessageError>;
        auto usage = resolve::ResolvableUsage::of_iri(*model::parse_checked_iri("urn:kpar:geo"));
        std::string name = variant;
        // Each branch builds one alternative in place. Names other than the four tested fall to
        // the last branch and make a Resolution error, the alternative that carries a resolver's
        // own MessageError.
        std::optional<Error> error;
        if (name == "NotFound")
            error.emplace(Error::NotFound{usage, "no resolver had it"});
        else if (name == "NoResolve")
            error.emplace(Error::NoResolve{usage, "bad"});
        else if (name == "UnsupportedUsage")
            error.emplace(Error::UnsupportedUsage{usage, "odd"});
        else if (name == "NoSemanticVersionsFound")
            error.emplace(Error::NoSemanticVersionsFound{{"one", "two"}});
        else
            error.emplace(Error::Resolution{platform::MessageError("index answered badly")});
        static const std::pair<const char*, auth::RejectedFetch::Form> forms[] = {
            {"NotIndexProtocol", auth::RejectedFetch::Form::NotIndexProtocol},
            {"InvalidJson", auth::RejectedFetch::Form::InvalidJson},
            {"Status", auth::RejectedFetch::Form::Status},
        };
        // A form name that is not in the table leaves the form at its default value.
        auth::RejectedFetch fetch;
        for (const auto& [form_name, value] : forms)
            if (std::string_view(form) == form_name) fetch.form = value;
        // The status is stored whatever the form is, so a test can pair any number with any form.
        fetch.status = status;
        // The address falls under the glob of the specification below, so the policy's credentials
        // apply to it.
        fetch.url = "https://idx.example/geo/versions.json";
        auth::AuthSpec spec{"bearer",     false,       "https://idx.example/**", "s3cr3t-token-value",
                            std::nullopt, std::nullopt};
        auto policy = pyapi::value_or_raise(py::build_auth_policy_from_python(spec));
        // Filled without the lock and raised with it, like the errors of raise_error.
        std::optional<pyapi::PythonError> raised;
        {
            pyapi::ReleaseGil released;
            // The callback stands in for the step that reads a rejected fetch out of a resolver's
            // error. It returns a copy of the prepared one whatever error it gets, and touches no
            // Python object, as the lock is released. `policy` must outlive this call, which uses
            // its credentials.
            raised.emplace(py::resolution_error_to_python(*error, spec, policy->url_credentials(),
                                                          [&](const platform::MessageError&) { return fetch; }));
        }
        std::move(*raised).raise();
    });
}

// Takes both models from Python to native form and back, so a field lost or altered on the way
// shows as a difference from the input. The info is converted first, and its error wins when both
// are bad.
PyObject* model_roundtrip(PyObject*, PyObject* args) {
    return pyapi::guarded([&]() -> PyObject* {
        PyObject* info_object = nullptr;
        PyObject* meta_object = nullptr;
        if (!PyArg_ParseTuple(args, "OO", &info_object, &meta_object)) throw pyapi::PythonErrorSet();
        auto info = pyapi::value_or_raise(py::project_info_from_python(info_object));
        auto meta = pyapi::value_or_raise(py::project_meta_from_python(meta_object));
        return pyapi::value_or_raise(py::project_model_to_python(info, meta)).release();
    });
}

// The usage's variant name and its dict.
PyObject* usage_roundtrip(PyObject*, PyObject* args) {
    return pyapi::guarded([&]() -> PyObject* {
        auto usage = pyapi::value_or_raise(py::usage_from_python(single_argument(args)));
        // The variant's index picks the name, so this list has to follow the order of the
        // alternatives. A new alternative needs a name at its own place, or the index would pick a
        // wrong one or run past the end.
        static constexpr const char* names[] = {"Resource", "Directory", "KparPath", "Unknown"};
        Ref dict = pyapi::value_or_raise(py::usage_to_python(usage));
        // The "O" format adds a reference of its own for the tuple, so `dict` still releases the
        // one it holds.
        return Py_BuildValue("(sO)", names[usage.form.index()], dict.get());
    });
}

lock::Project lock_project(std::optional<std::string> publisher, std::string name, std::vector<lock::Source> sources,
                           std::vector<std::string> exports = {}, std::vector<std::string> usages = {}) {
    // Derived before `name` is moved into the project below; afterwards the name would be
    // unspecified. For "local" it gives "urn:kpar:local".
    std::string identifier = "urn:kpar:" + name;
    return lock::Project{std::move(publisher),
                         std::move(name),
                         "1.0.0",
                         platform::text::PackedTexts(exports),
                         {identifier},
                         platform::text::PackedTexts(usages),
                         std::move(sources)};
}

// A lock of three entries: a bare one, a local source directory, and archives of each kind.
PyObject* lock_samples(PyObject*, PyObject*) {
    return pyapi::guarded([&]() -> PyObject* {
        lock::Lock lock = lock::new_lock();
        // The bare entry leaves out everything optional: publisher, sources, exports and usages.
        lock.projects.push_back(lock_project(std::nullopt, "bare", {}));
        // This entry names the bare one among its usages, so the sample also has a dependency
        // between two of its projects.
        lock.projects.push_back(lock_project("acme", "local",
                                             {lock::Source{lock::Source::LocalSrc{"lib/local", "ab12"}}},
                                             {"Local", "Other"}, {"urn:kpar:bare"}));
        // Has three sources of different kinds on one project. The git address contains double
        // quotes, which the lock text has to escape or quote in another way to stay valid TOML.
        lock.projects.push_back(
            lock_project("acme", "archives",
                         {lock::Source{lock::Source::IndexKpar{"https://index.example/a.kpar", 1234, "sha256:00"}},
                          lock::Source{lock::Source::RemoteGit{"https://git.example/a \"quoted\".git"}},
                          lock::Source{lock::Source::Editable{"."}}}));
        // A writer that refuses the lock does not end the call. The text becomes "(refused)" and
        // the projects are still converted, so a test can see both halves.
        auto text = lock::lock_to_toml(lock);
        std::string lockfile = text ? *text : std::string("(refused)");
        return pyapi::value_or_raise(py::lock_result_to_python(lockfile, lock.projects)).release();
    });
}

// The lock stays as new_lock makes it, which shows what the text and the project list look like
// without any project.
PyObject* empty_lock_sample(PyObject*, PyObject*) {
    return pyapi::guarded([&]() -> PyObject* {
        lock::Lock lock = lock::new_lock();
        return pyapi::value_or_raise(py::lock_result_to_python(*lock::lock_to_toml(lock), lock.projects)).release();
    });
}

// Entries: an archive install, an editable workspace entry without checksum, a source install.
PyObject* env_samples(PyObject*, PyObject* args) {
    return pyapi::guarded([&]() -> PyObject* {
        // A true argument asks for the empty list, a false one for the three entries.
        bool empty = PyObject_IsTrue(single_argument(args)) == 1;
        std::vector<env::EnvProject> entries;
        if (!empty) {
            // Has no publisher, one text in each of its two lists, and a checksum of the Kpar
            // kind.
            entries.push_back(env::EnvProject{std::nullopt,
                                              "kp",
                                              "2.0.0",
                                              "kp-2.0.0.kpar",
                                              {"urn:kpar:kp"},
                                              {"urn:kpar:dep"},
                                              false,
                                              false,
                                              env::EnvProjectChecksum{env::EnvProjectChecksum::Kind::Kpar, "ff00"}});
            // Differs from its neighbours in several ways at once: both flags are set, the first
            // list has two texts, the second none, and the path leads out of the directory.
            entries.push_back(env::EnvProject{
                "acme", "ws", "0.1.0", "../members/ws", {"urn:kpar:ws", "urn:kpar:ws2"}, {}, true, true, std::nullopt});
            // Both lists are empty here, and the checksum is of the Src kind, so each checksum
            // kind occurs once in the sample.
            entries.push_back(env::EnvProject{"acme",
                                              "src",
                                              "0.2.0",
                                              "src-0.2.0",
                                              {},
                                              {},
                                              false,
                                              false,
                                              env::EnvProjectChecksum{env::EnvProjectChecksum::Kind::Src, "0a0b"}});
        }
        return pyapi::value_or_raise(py::build_python_list(entries)).release();
    });
}

// A missing key and a key set to None give the same empty optional. An empty string stays a
// present, empty text, and a value that cannot be read as text raises. The looked-up value is
// borrowed from the dict.
std::optional<std::string> optional_key(PyObject* dict, const char* key) {
    PyObject* value = PyDict_GetItemString(dict, key);
    if (value == nullptr || value == Py_None) return std::nullopt;
    return pyapi::value_or_raise(pyapi::extract_text(value));
}

// auth_policy({"kind": …, "keyring": …, "url_glob": …, …}): the policy's globs and credentials
// (secrets included: this module is for tests only) and whether it has a credential store.
PyObject* auth_policy(PyObject*, PyObject* args) {
    return pyapi::guarded([&]() -> PyObject* {
        PyObject* spec_dict = single_argument(args);
        if (!PyDict_Check(spec_dict)) pyapi::raise(PyExc_TypeError, "dict expected");
        auth::AuthSpec spec;
        // A missing kind becomes an empty text rather than an error here; what to make of it is
        // left to the policy builder.
        spec.kind = optional_key(spec_dict, "kind").value_or("");
        PyObject* keyring = PyDict_GetItemString(spec_dict, "keyring");
        // Only the object True switches the keyring on. Other true values, such as 1, count as
        // off.
        spec.keyring = keyring != nullptr && keyring == Py_True;
        spec.url_glob = optional_key(spec_dict, "url_glob");
        spec.secret = optional_key(spec_dict, "secret");
        spec.username = optional_key(spec_dict, "username");
        spec.label = optional_key(spec_dict, "label");
        // By now the specification holds native values only, so no Python object is touched while
        // the lock is released.
        PyResult<auth::SharedAuthPolicy> policy = [&] {
            // Built with the lock released, as the calls that use it do.
            pyapi::ReleaseGil released;
            return py::build_auth_policy_from_python(spec);
        }();
        // Opened only after the lambda has returned and the lock is held again, because a failure
        // raises a Python error here. `shared` also keeps the policy alive for the reference taken
        // below.
        auth::SharedAuthPolicy shared = pyapi::value_or_raise(std::move(policy));
        const auto& globs = shared->url_credentials();
        Ref credentials = Ref::checked(PyList_New(0));
        // Patterns and credentials are parallel lists: the credential at index i belongs to the
        // pattern at index i.
        for (std::size_t i = 0; i < globs.patterns.size(); ++i) {
            const auth::HttpCredential& credential = globs.credentials[i];
            // The kind decides which pair of members is read: username and password for basic,
            // label and token for bearer. Both give a tuple of the same shape, (pattern, kind,
            // name, secret).
            bool basic = credential.kind() == auth::HttpCredential::Kind::Basic;
            Ref item = Ref::checked(Py_BuildValue("(ssss)", globs.patterns[i].c_str(), basic ? "basic" : "bearer",
                                                  basic ? credential.username().c_str() : credential.label().c_str(),
                                                  basic ? credential.password().c_str() : credential.token().c_str()));
            if (PyList_Append(credentials.get(), item.get()) != 0) throw pyapi::PythonErrorSet();
        }
        // "O" adds references, so `credentials` can drop its own on return and the shared True and
        // False objects are left balanced.
        return Py_BuildValue("(OO)", credentials.get(), shared->store() ? Py_True : Py_False);
    });
}

// provided_map([(iri, info, meta), …]) → {iri: [(name, version), …]}.
PyObject* provided_map(PyObject*, PyObject* args) {
    return pyapi::guarded([&]() -> PyObject* {
        PyObject* list = single_argument(args);
        std::vector<py::ProvidedSpec> specs;
        for (Py_ssize_t i = 0; i < PyList_Size(list); ++i) {
            PyObject* item = PyList_GetItem(list, i);
            // The braces fix the order of conversion: iri, then info, then meta. The first bad
            // part raises, and the specifications collected so far are dropped with the vector.
            specs.push_back(
                py::ProvidedSpec{pyapi::value_or_raise(pyapi::extract_text(PyTuple_GetItem(item, 0))),
                                 pyapi::value_or_raise(py::project_info_from_python(PyTuple_GetItem(item, 1))),
                                 pyapi::value_or_raise(py::project_meta_from_python(PyTuple_GetItem(item, 2)))});
        }
        // The specifications are moved into the builder, so `specs` must not be read after this.
        py::ProvidedMap map = pyapi::value_or_raise(py::build_provided_map(std::move(specs)));
        Ref result = Ref::checked(PyDict_New());
        for (const auto& [iri, projects] : map) {
            Ref versions =
                pyapi::value_or_raise(pyapi::build_python_list_of(projects, [](const model::ProjectContents& project) {
                    // Each item has a third member, the number of files in the project. "N" hands
                    // the new number's reference over to the tuple; "O" would add a second one and
                    // leak it.
                    return PyResult<Ref>(
                        Ref::checked(Py_BuildValue("(ssN)", project.info->name.c_str(), project.info->version.c_str(),
                                                   PyLong_FromSize_t(project.files.size()))));
                }));
            // The dict takes its own reference to the list, and `versions` releases the other at
            // the end of the round.
            if (PyDict_SetItemString(result.get(), iri.c_str(), versions.get()) != 0) throw pyapi::PythonErrorSet();
        }
        return result.release();
    });
}

// One failure of each kind an archive build reports, in declaration order: the class each raises.
PyObject* kpar_build_error_classes(PyObject*, PyObject*) {
    return pyapi::guarded([&]() -> PyObject* {
        using E = operations::KparBuildError;
        // Used twice below, for the workspace and the plain I/O kind. The number 5 is EIO on
        // Linux.
        const platform::fs::FsIoError io(platform::fs::FsIoError::Kind::ReadFile, "x",
                                         platform::IoError::from_errno(5));
        const platform::zip::ZipError zip(platform::zip::ZipError::Kind::Io, "x");
        // The position in this list becomes the position in the Python answer, so a new kind
        // belongs at its place in the declaration order.
        const std::vector<E> errors = {
            E::ProjectRead{project::ProjectError(project::ProjectError::MissingMeta{})},
            E::WorkspaceRead{config::WorkspaceFileError::io(io)},
            E::Io{io},
            E::Validation{"meta", model::InterchangeProjectValidationError::InvalidChecksumAlg{"x"}},
            E::Extract{"x"},
            E::UnknownFormat{"x"},
            E::MissingInfoMeta{},
            E::MissingInfo{},
            E::MissingMeta{},
            E::Zip{project::ZipArchiveError::Finish{"x", zip}},
            E::Serialize{"x", platform::json::Error::data("y")},
            E::PathUsage{"x"},
            E::WorkspaceMetamodelConflict{"a", "b", "c"},
            E::MissingIndexSymbol{"a", "b"},
            E::UnsafeVersion{".."},
            E::LibraryMissing{platform::lazy_load::LibraryLoadError::cannot_open("libx.so.1", "gone")},
        };
        // Compares the number of samples with the number of alternatives, so a kind added to the
        // variant without a sample fails loudly. It does not notice one kind listed twice in place
        // of another.
        if (errors.size() != std::variant_size_v<E::Variant>) pyapi::raise(PyExc_AssertionError, "a kind is missing");
        Ref classes = Ref::checked(PyList_New(0));
        // The errors are only mapped to their classes and none is raised, so a single call covers
        // them all.
        for (const auto& error : errors)
            if (PyList_Append(classes.get(), py::kpar_build_error_class(error)) != 0) throw pyapi::PythonErrorSet();
        return classes.release();
    });
}

// Descriptors of the work's own, closed when it unwinds.
class OpenFiles {
public:
    // A failed open is stored as -1 and skipped when closing, so the constructor does not fail on
    // it. A count of zero opens nothing. O_CLOEXEC keeps the descriptors out of programs started
    // meanwhile.
    explicit OpenFiles(int count) {
        for (int i = 0; i < count; ++i)
            descriptors_.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    }
    ~OpenFiles() {
        for (int descriptor : descriptors_)
            if (descriptor >= 0) ::close(descriptor);
    }
    // A copy would close the same numbers a second time, and by then they could belong to other
    // files.
    OpenFiles(const OpenFiles&) = delete;
    OpenFiles& operator=(const OpenFiles&) = delete;

private:
    std::vector<int> descriptors_;
};

// The byte's arrival is the whole message and its value carries nothing. The result is dropped on
// purpose, so a failed write passes unnoticed.
void write_byte(int descriptor) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(descriptor, &byte, 1);
}

// held_past_end(release_fd, said_fd, files): a call whose work opens `files` descriptors and says
// so (a byte to `said_fd`), then waits, deaf to its stop, until `release_fd` is readable; it makes
// its error as work that let go of the lock does, while its descriptors are still open, and says
// when they are closed (another byte). It raises that error.
PyObject* held_past_end(PyObject*, PyObject* args) {
    // The steps follow a strict order: open the files, say so, wait, make the error, close the
    // files, say so again, raise. The two nested blocks enforce it through their destructors.
    return pyapi::interruptible(pyapi::CallInterruption::Sigint::Raised, [&]() -> PyObject* {
        int release_fd = -1;
        int said_fd = -1;
        int files = 0;
        if (!PyArg_ParseTuple(args, "iii", &release_fd, &said_fd, &files)) throw pyapi::PythonErrorSet();
        // Lives outside both blocks, since the error is made inside the inner one and raised after
        // the outer one.
        std::optional<pyapi::PythonError> error;
        {
            // Other Python threads can run during the wait, so the byte that ends it may come from
            // one of them.
            pyapi::ReleaseGil released;
            {
                // The descriptors exist before the first byte goes out, so whoever reads that byte
                // can count on finding them open.
                const OpenFiles open(files);
                write_byte(said_fd);
                pollfd release{release_fd, POLLIN, 0};
                // The timeout of -1 waits without limit. A signal makes poll fail with EINTR, and
                // the empty loop then waits again, which is what keeps the work deaf to its stop.
                // The other end being closed also ends the wait, because poll reports a hangup
                // unasked.
                while (::poll(&release, 1, -1) < 0) {
                }
                // The lock is still released here, hence the variant of the raiser that takes it
                // by itself.
                error.emplace(py::raise_project_error_with_lock("held past the end"));
            }
            // Sent after the inner block has closed the descriptors and before the lock is taken
            // back, so the byte does not depend on getting the lock.
            write_byte(said_fd);
        }
        std::move(*error).raise();
    });
}

// The interpreter keeps pointers into this table, so it must last as long as the process. The
// entry of nulls marks its end. METH_NOARGS functions are called with a null second argument,
// which is why those leave it unnamed.
PyMethodDef probe_methods[] = {
    bundra::py::register_errors_method,
    {"raise_error", &raise_error, METH_VARARGS, nullptr},
    {"resolution_error", &resolution_error, METH_VARARGS, nullptr},
    {"model_roundtrip", &model_roundtrip, METH_VARARGS, nullptr},
    {"usage_roundtrip", &usage_roundtrip, METH_VARARGS, nullptr},
    {"lock_samples", &lock_samples, METH_NOARGS, nullptr},
    {"empty_lock_sample", &empty_lock_sample, METH_NOARGS, nullptr},
    {"env_samples", &env_samples, METH_VARARGS, nullptr},
    {"auth_policy", &auth_policy, METH_VARARGS, nullptr},
    {"provided_map", &provided_map, METH_VARARGS, nullptr},
    {"kpar_build_error_classes", &kpar_build_error_classes, METH_NOARGS, nullptr},
    {"held_past_end", &held_past_end, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The 0 says that the module keeps no state of its own, and there are no slots, so creating it
// needs no further step.
PyModuleDef probe_definition = {
    PyModuleDef_HEAD_INIT,
    "_bundra_probe",
    "Test-only access to the package-manager bindings.",
    0,
    probe_methods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

} // namespace

// Returns the definition and not a finished module; the import machinery creates the module from
// it. The part of the function's name after PyInit_ has to match the name under which the module
// is imported.
PyMODINIT_FUNC PyInit__bundra_probe() { return PyModuleDef_Init(&probe_definition); }
