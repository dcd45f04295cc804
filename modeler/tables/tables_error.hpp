#pragma once

#include "platform/error/error.hpp"
#include "platform/error/io_error.hpp"
#include "pyapi/python_error.hpp"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace quarve::tables {

// The one error of the tables engine. Each variant has exactly one message, and that message is
// all a caller ever sees: no hidden cause is carried. A held Python exception keeps its own
// reference, so the error is move-only and its message and destruction need the interpreter lock.
class TablesError final : public platform::Error {
public:
    // A failed call into the interpreter, the modelling package or the workspace module.
    struct Python {
        pyapi::PythonError error;
    };
    // Malformed input or a broken invariant; shown as "internal error: {text}".
    struct Internal {
        std::string text;
    };
    struct Message {
        std::string text;
    };
    struct Notice {
        std::string text;
    };
    struct Io {
        platform::IoError error;
    };
    struct ModelHasErrors {
        std::string issues;
    };
    struct EditableMatrixCellType {
        std::string view_name;
        std::uint64_t found;
    };
    struct HierarchicalRootCount {
        std::string view_name;
        std::uint64_t found;
    };
    // The path is kept for the caller; the message does not show it.
    struct ViewNotFound {
        std::string view_path;
    };
    struct ColumnChain {
        std::string text;
    };
    struct CellNotResolved {
        std::string text;
    };
    struct RowNotResolved {
        std::string text;
    };
    // Only `text` is shown; the further pair travels with the error.
    struct Reported {
        std::string text;
        std::optional<std::pair<std::string, std::string>> details;
    };
    struct ModelChangedOnDisk {};
    struct RowsOutOfDate {};
    struct ModelAdvanced {
        std::string text;
    };
    struct EditNotWritten {
        std::string text;
    };
    struct LoadAborted {};
    struct StreamSinkClosed {};

    using Variant =
        std::variant<Python, Internal, Message, Notice, Io, ModelHasErrors, EditableMatrixCellType,
                     HierarchicalRootCount, ViewNotFound, ColumnChain, CellNotResolved, RowNotResolved, Reported,
                     ModelChangedOnDisk, RowsOutOfDate, ModelAdvanced, EditNotWritten, LoadAborted, StreamSinkClosed>;

private:
    template <class V, class = Variant>
    struct IsAlternative;
    template <class V, class... Alternatives>
    struct IsAlternative<V, std::variant<Alternatives...>>
        : std::bool_constant<(std::same_as<V, Alternatives> || ...)> {};

public:
    template <class V>
    requires IsAlternative<std::remove_cvref_t<V>>::value TablesError(V&& variant)
        : variant_(std::forward<V>(variant)) {}
    TablesError(pyapi::PythonError error) : variant_(Python{std::move(error)}) {}

    static TablesError internal(std::string text) { return TablesError(Internal{std::move(text)}); }

    const Variant& variant() const { return variant_; }
    template <class V>
    bool is() const {
        return std::holds_alternative<V>(variant_);
    }
    // The held exception of a `Python` error, if it is one.
    const pyapi::PythonError* python_error() const;

    std::string message() const override;
    // The Python exception a caller at the boundary receives; see `tables_error_into_pyerr`.
    pyapi::PythonError into_python_error() &&;

private:
    Variant variant_;
};

// The error's message (the text a Python caller sees).
std::string tables_error_display(const TablesError& error);

// The exception for the Python boundary: a held Python exception comes back unchanged (class,
// value and traceback); every other variant becomes a RuntimeError whose one argument is the
// message, its control characters escaped but for line breaks and tabs.
pyapi::PythonError tables_error_into_pyerr(TablesError&& error);

// How a Python exception reads in messages and logs: the qualified name of its class, ": " and
// its str(); "<exception str() failed>" in place of the str() when that raises.
std::string python_error_display(const pyapi::PythonError& error);

} // namespace quarve::tables
