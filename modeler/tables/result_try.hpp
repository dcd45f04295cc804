#pragma once

#include <expected>
#include <utility>

// Binds `name` to the value of `expression`, or returns its error converted to the caller's
// error type. Keeps the many bridge reads of the column code to one line each.
#define QUARVE_TABLES_TRY(name, expression)                                                                            \
    auto name##_result = (expression);                                                                                 \
    if (!name##_result) return std::unexpected(std::move(name##_result.error()));                                      \
    auto& name = *name##_result

// The same for an operation without a value.
#define QUARVE_TABLES_TRY_VOID(expression)                                                                             \
    do {                                                                                                               \
        auto try_result_ = (expression);                                                                               \
        if (!try_result_) return std::unexpected(std::move(try_result_.error()));                                      \
    } while (false)
