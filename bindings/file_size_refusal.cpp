/*
 * Walks an error and its sources from the outermost inwards and raises for the first size refusal,
 * using that link's message alone.
 */
#include "bindings/file_size_refusal.hpp"

#include "core/model/project_file_too_large.hpp"
#include "pyapi/python_error.hpp"

namespace bundra::py {

void raise_if_file_too_large(const platform::Error& error) {
    for (const platform::Error* link = &error; link != nullptr; link = link->source()) {
        if (const auto* refusal = dynamic_cast<const model::ProjectFileTooLarge*>(link))
            pyapi::raise(PyExc_ValueError, refusal->message());
    }
}

} // namespace bundra::py
