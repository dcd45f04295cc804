#include "bindings/python_log_bridge.hpp"

#include "platform/log/logger.hpp"
#include "platform/log/style.hpp"
#include "pyapi/call_interruption.hpp"
#include "pyapi/guard.hpp"
#include "pyapi/ref.hpp"

#include <memory>
#include <mutex>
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

class PythonLogBridge final : public platform::log::Logger {
public:
    bool enabled(Level level, std::string_view) const override { return level != Level::Trace; }

    void log(const platform::log::Record& record) override {
        if (record.level == Level::Trace || !Py_IsInitialized()) return;
        const std::string message = platform::log::strip_styles(record.message);
        pyapi::AcquireGil gil;
        PyObject* saved = PyErr_GetRaisedException();
        emit(record.level, record.target, message);
        // A failing handler must neither replace nor clear an exception being reported; one
        // that asks to stop (Ctrl-C, exit) stops the call the record came from.
        if (PyErr_Occurred() != nullptr && !pyapi::stop_call_on_exit_request()) PyErr_WriteUnraisable(nullptr);
        PyErr_SetRaisedException(saved);
    }

private:
    // Called with the interpreter lock held.
    void emit(Level level, std::string_view target, const std::string& message) {
        PyObject* logger = logger_for(target);
        if (logger == nullptr) return;
        const int py_level = python_level(level);
        Ref enabled = Ref::steal(PyObject_CallMethod(logger, "isEnabledFor", "i", py_level));
        if (!enabled || PyObject_IsTrue(enabled.get()) != 1) return;
        Ref text = Ref::steal(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
        if (!text) return;
        Ref done = Ref::steal(PyObject_CallMethod(logger, "log", "iO", py_level, text.get()));
    }

    // The Python logger of a target, looked up once and kept; only touched under the
    // interpreter lock, which also guards the map.
    PyObject* logger_for(std::string_view target) {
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

    std::unordered_map<std::string, Ref> loggers_;
};

} // namespace

void install_python_log_bridge() {
    if (platform::log::has_logger()) return;
    // Kept for the life of the process: the interpreter may be gone when the process ends, so
    // the bridge and its loggers are deliberately never released.
    static auto* keeper = new std::shared_ptr<PythonLogBridge>();
    auto bridge = std::make_shared<PythonLogBridge>();
    if (platform::log::set_logger(bridge)) {
        *keeper = bridge;
        platform::log::set_max_level(platform::log::LevelFilter::Debug);
    }
}

} // namespace bundra::py
