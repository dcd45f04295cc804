#pragma once

// The one place that includes the interpreter's header; the build defines Py_LIMITED_API.
#include <Python.h>
