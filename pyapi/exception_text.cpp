/*
 * Redacts the raw message before escaping it, then decodes the result as UTF-8; bytes that are not
 * valid UTF-8 give null with the error set.
 */
#include "pyapi/exception_text.hpp"

#include "platform/text/control_escape.hpp"
#include "platform/url/redact.hpp"

namespace pyapi {

Ref exception_text(std::string_view message) {
    const std::string shown = platform::text::escape_control_characters(
        platform::url::redact_userinfo_in_text(message), platform::text::ControlEscapes::ExceptLayout);
    return Ref::steal(PyUnicode_FromStringAndSize(shown.data(), static_cast<Py_ssize_t>(shown.size())));
}

} // namespace pyapi
