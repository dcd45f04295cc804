#pragma once

#include "pyapi/python.hpp"

namespace bundra::py {

// `_run_cli(args)`: one command-line run in this process; returns its exit code.
extern PyMethodDef run_cli_method;

// `_render_long_help(prog, args)`: the long help (or parser error) that `args` names, as text.
extern PyMethodDef render_long_help_method;

} // namespace bundra::py
