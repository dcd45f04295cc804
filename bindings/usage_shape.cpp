#include "bindings/usage_shape.hpp"

#include "core/model/project_file_limit.hpp"
#include "platform/json/decoder.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bundra::py {
namespace {

// The object holding the usage and its `usage` array.
constexpr std::size_t kLevelsAboveUsage = 2;
constexpr std::size_t kMaxUsageDepth = platform::json::Decoder::kMaxDepth - kLevelsAboveUsage;

// A list or dict on the walk's current path, and where its walk stands.
struct OpenContainer {
    PyObject* object;
    Py_ssize_t position = 0;
};

bool is_container(PyObject* object) { return PyList_Check(object) || PyDict_Check(object); }

// The next item (a dict's next value), or null when none is left. Borrowed; no Python code runs.
PyObject* next_item(OpenContainer& open) {
    if (PyList_Check(open.object)) {
        if (open.position >= PyList_Size(open.object)) return nullptr;
        return PyList_GetItem(open.object, open.position++);
    }
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    return PyDict_Next(open.object, &open.position, &key, &value) != 0 ? value : nullptr;
}

pyapi::PyResult<void> refused(const std::string& message) {
    return std::unexpected(pyapi::PythonError::make(PyExc_ValueError, message));
}

// The walk is iterative, so a hostile value bounds nothing but its own refusal.
class ShapeWalk {
public:
    pyapi::PyResult<void> enter(PyObject* object) {
        if (++values_ > model::project_file_limit())
            return refused(fmt::format("a usage with more than {} values cannot be read back from `.project.json`",
                                       model::project_file_limit()));
        if (!is_container(object)) return {};
        if (std::ranges::any_of(path_, [&](const OpenContainer& open) { return open.object == object; }))
            return refused("a usage that contains itself cannot be written as JSON");
        if (path_.size() == kMaxUsageDepth)
            return refused(fmt::format("a usage nested more than {} levels deep cannot be read back from "
                                       "`.project.json`, which is read to {} levels",
                                       kMaxUsageDepth, platform::json::Decoder::kMaxDepth));
        path_.push_back({object});
        return {};
    }

    pyapi::PyResult<void> run() {
        while (!path_.empty()) {
            PyObject* item = next_item(path_.back());
            if (item == nullptr) {
                path_.pop_back();
                continue;
            }
            if (auto entered = enter(item); !entered) return entered;
        }
        return {};
    }

private:
    std::vector<OpenContainer> path_;
    std::uint64_t values_ = 0;
};

} // namespace

pyapi::PyResult<void> check_usage_shape(PyObject* usage) {
    ShapeWalk walk;
    if (auto entered = walk.enter(usage); !entered) return entered;
    return walk.run();
}

} // namespace bundra::py
