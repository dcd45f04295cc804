#include "bindings/python_log_bridge.hpp"

#include "platform/log/held_across_fork.hpp"
#include "platform/log/logger.hpp"
#include "platform/log/style.hpp"
#include "pyapi/call_interruption.hpp"
#include "pyapi/guard.hpp"
#include "pyapi/interpreter_kept.hpp"
#include "pyapi/ref.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace bundra::py {
namespace {

using platform::log::Level;
using pyapi::Ref;

// Guards the bridge's map of the levels each target takes (there is one bridge in a process). Held
// across a fork: a thread that held it at the fork would leave the child's records waiting for ever.
std::mutex g_bridge_levels_mutex;
[[maybe_unused]] const bool g_bridge_levels_held_across_fork = platform::log::hold_across_fork<g_bridge_levels_mutex>();

int python_level(Level level) {
    switch (level) {
    case Level::Error: return 40;
    case Level::Warn: return 30;
    case Level::Info: return 20;
    case Level::Debug:
    case Level::Trace: break;
    }
    return 10;
}

std::string logger_name(std::string_view target) {
    std::string name;
    name.reserve(target.size());
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target.compare(i, 2, "::") == 0) {
            name += '.';
            ++i;
        } else {
            name += target[i];
        }
    }
    return name;
}

// The Python levels a target's logger takes, as bits of `level_bit`.
using TakenLevels = unsigned;

constexpr TakenLevels level_bit(Level level) { return 1u << static_cast<unsigned>(level); }

class PythonLogBridge final : public platform::log::Logger {
public:
    // Answered from what each target's logger takes, asked once per call, so that a record nobody
    // reads costs neither its formatting nor the interpreter lock. A thread Python does not know
    // (a worker) does not take the lock only to ask: its record is formatted, and `log`, which
    // takes the lock to write it, asks then.
    bool enabled(Level level, std::string_view target) const override {
        if (level == Level::Trace) return false;
        if (const std::optional<TakenLevels> known = known_levels(target)) return (*known & level_bit(level)) != 0;
        if (!Py_IsInitialized()) return false;
        if (PyGILState_GetThisThreadState() == nullptr) return true;
        const pyapi::GilUnlessHostEnds gil;
        return gil.held() && (levels_taken(target) & level_bit(level)) != 0;
    }

    // Takes the interpreter lock on whichever thread wrote the record: no thread holds the lock
    // while it waits for one of ours (a call lets go of it for its work), so this never waits for
    // ever. A record the target's logger does not take is not handed to Python.
    void log(const platform::log::Record& record) override {
        if (record.level == Level::Trace || !Py_IsInitialized()) return;
        const pyapi::GilUnlessHostEnds gil;
        if (!gil.held()) return; // the host is ending: Python takes no more records
        if ((levels_taken(record.target) & level_bit(record.level)) == 0) return;
        PyObject* pending = PyErr_GetRaisedException();
        emit(record.level, record.target, platform::log::strip_styles(record.message));
        pass_on_failure();
        PyErr_SetRaisedException(pending);
    }

    // A new call: the levels are asked again, so that one set between calls takes effect.
    void forget_levels() {
        const std::lock_guard lock(g_bridge_levels_mutex);
        levels_.clear();
    }

private:
    // Python code is never called with an exception set, and one being reported stays as it was
    // (the callers set it aside). A logger that fails stops the call the record came from (the
    // one the writing thread works for), which raises its exception
    // (`pyapi::stop_call_on_callback_failure`): Python's own code that logs meets a logger's
    // exception the same way. Every other call goes on. From a thread that works for no call of
    // ours it is reported as unraisable.
    static void pass_on_failure() {
        if (PyErr_Occurred() != nullptr && !pyapi::stop_call_on_callback_failure()) PyErr_WriteUnraisable(nullptr);
    }

    std::optional<TakenLevels> known_levels(std::string_view target) const {
        const std::lock_guard lock(g_bridge_levels_mutex);
        if (const auto found = levels_.find(target); found != levels_.end()) return found->second;
        return std::nullopt;
    }

    // With the interpreter lock held: the levels the target's logger takes, asked when not known
    // yet in this call. Asked without the map's mutex held: a thread holding the interpreter lock
    // may be waiting for that mutex. An asking that failed is one call's trouble and is not kept
    // for the others: the next record asks again.
    TakenLevels levels_taken(std::string_view target) const {
        if (const std::optional<TakenLevels> known = known_levels(target)) return *known;
        PyObject* pending = PyErr_GetRaisedException();
        const TakenLevels taken = ask_levels(target);
        const bool failed = PyErr_Occurred() != nullptr;
        pass_on_failure();
        PyErr_SetRaisedException(pending);
        if (failed) return taken;
        const std::lock_guard lock(g_bridge_levels_mutex);
        return levels_.try_emplace(std::string(target), taken).first->second;
    }

    // What `isEnabledFor` answers for each level, so that `logging.disable` and a disabled
    // logger count as Python counts them. The first failure ends the asking and stays raised; the
    // record is then judged on what was answered before it.
    TakenLevels ask_levels(std::string_view target) const {
        // Nobody has configured logging: every logger of a fresh `logging` takes Warning and
        // above, as its root does. Importing it only to learn so would cost the call more than
        // its records; it is imported when a record is written.
        if (!logging_imported()) return level_bit(Level::Error) | level_bit(Level::Warn);
        PyObject* logger = logger_for(target);
        if (logger == nullptr) return 0;
        TakenLevels taken = 0;
        for (const Level level : {Level::Error, Level::Warn, Level::Info, Level::Debug}) {
            Ref answer = Ref::steal(PyObject_CallMethod(logger, "isEnabledFor", "i", python_level(level)));
            const int truth = answer ? PyObject_IsTrue(answer.get()) : -1;
            if (truth < 0) break;
            if (truth == 1) taken |= level_bit(level);
        }
        return taken;
    }

    // Called with the interpreter lock held.
    static bool logging_imported() {
        PyObject* modules = PyImport_GetModuleDict();
        return modules != nullptr && PyDict_GetItemString(modules, "logging") != nullptr;
    }

    // Called with the interpreter lock held and no exception set; a failure stays raised.
    void emit(Level level, std::string_view target, const std::string& message) {
        PyObject* logger = logger_for(target);
        if (logger == nullptr) return;
        Ref text = Ref::steal(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
        if (!text) return;
        Ref done = Ref::steal(PyObject_CallMethod(logger, "log", "iO", python_level(level), text.get()));
    }

    // The Python logger of a target, looked up once per interpreter and kept; only touched under
    // the interpreter lock, which also guards the map. Null with the failure raised.
    PyObject* logger_for(std::string_view target) const {
        LoggersByTarget& loggers = loggers_.current_or_make();
        auto found = loggers.find(std::string(target));
        if (found != loggers.end()) return found->second.get();
        Ref logging = Ref::steal(PyImport_ImportModule("logging"));
        if (!logging) return nullptr;
        const std::string name = logger_name(target);
        Ref logger = Ref::steal(PyObject_CallMethod(logging.get(), "getLogger", "s", name.c_str()));
        if (!logger) return nullptr;
        PyObject* kept = logger.get();
        loggers.emplace(std::string(target), std::move(logger));
        return kept;
    }

    // The loggers of an interpreter that was finalized are its own, gone with it: let go of, never
    // released.
    using LoggersByTarget = std::unordered_map<std::string, Ref>;
    mutable pyapi::InterpreterKept<LoggersByTarget> loggers_;
    mutable std::map<std::string, TakenLevels, std::less<>> levels_;
};

// The bridge once installed. Kept for the life of the process and never destroyed: the interpreter
// may be gone when the process ends, and threads of ours may still write records while it exits.
std::shared_ptr<PythonLogBridge>& installed_bridge() {
    static auto* keeper = new std::shared_ptr<PythonLogBridge>();
    return *keeper;
}

} // namespace

void install_python_log_bridge() {
    if (platform::log::has_logger()) return refresh_python_log_levels();
    auto bridge = std::make_shared<PythonLogBridge>();
    if (platform::log::set_logger(bridge)) {
        installed_bridge() = bridge;
        platform::log::set_max_level(platform::log::LevelFilter::Debug);
    }
}

void refresh_python_log_levels() {
    if (installed_bridge()) installed_bridge()->forget_levels();
}

} // namespace bundra::py
