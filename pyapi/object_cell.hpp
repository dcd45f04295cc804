#pragma once

#include "pyapi/borrowed.hpp"
#include "pyapi/interpreter_kept.hpp"
#include "pyapi/python_error.hpp"

#include <mutex>

namespace pyapi {

// An object made on first use and kept for the life of the interpreter (a class object, say), made
// once even when several threads ask first. A failed making is not remembered: the next use
// tries again. Meant for static storage.
class ObjectCell {
public:
    using Maker = PyResult<Ref> (*)();
    constexpr explicit ObjectCell(Maker make) : make_(make) {}
    ObjectCell(const ObjectCell&) = delete;
    ObjectCell& operator=(const ObjectCell&) = delete;

    // The object (never released, so the view stays valid), or the maker's exception. Needs the
    // interpreter lock; a first use releases it while waiting for another thread's making. A
    // maker that asks for its own cell on its thread gets a RecursionError.
    PyResult<Borrowed> get();

protected:
    // For a cell whose making reads the cell itself (`ClassCell`). Such a making may reach its
    // cell again on its thread (an import that imports back): it is then made once more, in
    // place of the error.
    using CellMaker = PyResult<Ref> (*)(const ObjectCell&);
    constexpr explicit ObjectCell(CellMaker make) : cell_make_(make) {}

private:
    Maker make_ = nullptr;
    CellMaker cell_make_ = nullptr;
    // Kept for the interpreter it was made in: one of an interpreter that was finalized is let go
    // of and made again.
    InterpreterKept<PyObject*> object_;
    // Recursive, so that a making that reaches this cell again on the same thread fails or makes
    // again instead of deadlocking.
    std::recursive_mutex filling_;
    bool making_ = false;
};

} // namespace pyapi
