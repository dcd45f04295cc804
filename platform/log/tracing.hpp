#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::tracing {

enum class Level { Error, Warn, Info, Debug, Trace };

using FieldValue = std::variant<std::string, double, std::int64_t, std::uint64_t, bool>;

struct Field {
    std::string name;
    FieldValue value;
};

struct Event {
    Level level;
    std::string target;
    std::string message;
    std::vector<Field> fields;
};

// Receives structured events. None is installed by default, so events cost only the
// `enabled` check.
class Subscriber {
public:
    virtual ~Subscriber() = default;
    virtual bool enabled(Level level, std::string_view target) const = 0;
    virtual void event(const Event& event) = 0;
};

bool enabled(Level level, std::string_view target);
void emit(Event event);

// Installs `subscriber` for the life of the guard (tests, or an embedding that wants events).
class ScopedSubscriber {
public:
    explicit ScopedSubscriber(std::shared_ptr<Subscriber> subscriber);
    ~ScopedSubscriber();
    ScopedSubscriber(const ScopedSubscriber&) = delete;
    ScopedSubscriber& operator=(const ScopedSubscriber&) = delete;

private:
    std::shared_ptr<Subscriber> previous_;
};

// Keeps every event at or above a level, for tests.
class CaptureSubscriber final : public Subscriber {
public:
    explicit CaptureSubscriber(Level most_verbose = Level::Trace) : most_verbose_(most_verbose) {}
    bool enabled(Level level, std::string_view) const override { return level <= most_verbose_; }
    void event(const Event& event) override { events_.push_back(event); }
    const std::vector<Event>& events() const { return events_; }

private:
    Level most_verbose_;
    std::vector<Event> events_;
};

} // namespace platform::tracing
