#include "bindings/python_log_bridge.hpp"

#include "platform/log/logger.hpp"
#include "platform/log/style.hpp"
#include "pyapi/call_interruption.hpp"
#include "pyapi/guard.hpp"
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
    // Answered from what each target's logger took when first asked in this call, so that a
    // record nobody reads costs neither its formatting nor the interpreter lock.
    bool enabled(Level level, std::string_view target) const override {
        if (level == Level::Trace) return false;
        const std::optional<TakenLevels> taken = taken_levels(target);
        return !taken || (*taken & level_bit(level)) != 0;
    }

    void log(const platform::log::Record& record) override {
        if (record.level == Level::Trace || !Py_IsInitialized()) return;
        const std::string message = platform::log::strip_styles(record.message);
        pyapi::AcquireGil gil;
        PyObject* saved = PyErr_GetRaisedException();
        emit(record.level, record.target, message);
        report_handler_failure();
        PyErr_SetRaisedException(saved);
    }

    // A new call: the levels are asked again, so that one set between calls takes effect.
    void forget_levels() {
        const std::lock_guard lock(levels_mutex_);
        levels_.clear();
    }

private:
    // A failing handler must neither replace nor clear an exception being reported; one that
    // asks to stop (Ctrl-C, exit) stops the call the record came from.
    static void report_handler_failure() {
        if (PyErr_Occurred() != nullptr && !pyapi::stop_call_on_exit_request()) PyErr_WriteUnraisable(nullptr);
    }

    // None when they cannot be asked yet: on a thread Python does not know (a worker), taking the
    // interpreter lock could wait for ever on a call that holds it while it waits for the worker.
    // The record is then formatted, and `log` lets Python's logger judge it.
    std::optional<TakenLevels> taken_levels(std::string_view target) const {
        {
            const std::lock_guard lock(levels_mutex_);
            if (const auto found = levels_.find(target); found != levels_.end()) return found->second;
        }
        if (PyGILState_GetThisThreadState() == nullptr) return std::nullopt;
        // Asked without the map's mutex held: a thread holding the interpreter lock may be
        // waiting for that mutex.
        const TakenLevels taken = ask_levels(target);
        const std::lock_guard lock(levels_mutex_);
        return levels_.try_emplace(std::string(target), taken).first->second;
    }

    // What `isEnabledFor` answers for each level, so that `logging.disable` and a disabled
    // logger count as Python counts them.
    TakenLevels ask_levels(std::string_view target) const {
        if (!Py_IsInitialized()) return 0;
        pyapi::AcquireGil gil;
        PyObject* saved = PyErr_GetRaisedException();
        TakenLevels taken = 0;
        if (!logging_imported()) {
            // Nobody has configured logging: every logger of a fresh `logging` takes Warning and
            // above, as its root does. Importing it only to learn so would cost the call more
            // than its records; it is imported when a record is written.
            taken = level_bit(Level::Error) | level_bit(Level::Warn);
        } else if (PyObject* logger = logger_for(target)) {
            for (const Level level : {Level::Error, Level::Warn, Level::Info, Level::Debug}) {
                Ref answer = Ref::steal(PyObject_CallMethod(logger, "isEnabledFor", "i", python_level(level)));
                if (answer && PyObject_IsTrue(answer.get()) == 1) taken |= level_bit(level);
            }
        }
        report_handler_failure();
        PyErr_SetRaisedException(saved);
        return taken;
    }

    // Called with the interpreter lock held.
    static bool logging_imported() {
        PyObject* modules = PyImport_GetModuleDict();
        return modules != nullptr && PyDict_GetItemString(modules, "logging") != nullptr;
    }

    // Called with the interpreter lock held. `Logger.log` asks `isEnabledFor` itself.
    void emit(Level level, std::string_view target, const std::string& message) {
        PyObject* logger = logger_for(target);
        if (logger == nullptr) return;
        Ref text = Ref::steal(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
        if (!text) return;
        Ref done = Ref::steal(PyObject_CallMethod(logger, "log", "iO", python_level(level), text.get()));
    }

    // The Python logger of a target, looked up once and kept; only touched under the
    // interpreter lock, which also guards the map.
    PyObject* logger_for(std::string_view target) const {
        auto found = loggers_.find(std::string(target));
        if (found != loggers_.end()) return found->second.get();
        Ref logging = Ref::steal(PyImport_ImportModule("logging"));
        if (!logging) return nullptr;
        const std::string name = logger_name(target);
        Ref logger = Ref::steal(PyObject_CallMethod(logging.get(), "getLogger", "s", name.c_str()));
        if (!logger) return nullptr;
        PyObject* kept = logger.get();
        loggers_.emplace(std::string(target), std::move(logger));
        return kept;
    }

    mutable std::unordered_map<std::string, Ref> loggers_;
    mutable std::mutex levels_mutex_;
    mutable std::map<std::string, TakenLevels, std::less<>> levels_;
};

// The bridge once installed. Kept for the life of the process: the interpreter may be gone when
// the process ends, so the bridge and its loggers are deliberately never released.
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
