#pragma once

#include "bindings/argument_records.hpp"
#include "core/config/config.hpp"
#include "platform/http/client.hpp"
#include "pyapi/python_error.hpp"

#include <string_view>

namespace bundra::py {

// The HTTP client every request of one Python call shares (user agent "bundra/0.2.1"); a client
// that cannot be built is RuntimeError with the error's chain text. Runs without the
// interpreter lock; the exception is made with the lock taken for the moment.
pyapi::PyResult<platform::http::Client> new_http_client_for_python();

// The configuration of a call: the user-wide `bundra.toml`, then the one in `dir`, when
// `use_config`; empty otherwise. A failure raises the registered `project` class with the chain
// text. Runs without the interpreter lock.
pyapi::PyResult<config::Config> call_config(bool use_config, std::string_view dir);

} // namespace bundra::py
