#include "platform/http/answers_ahead_watch.hpp"

#include <cstdint>
#include <utility>

namespace platform::http {
namespace {

thread_local AnswersAheadWatch* t_watch = nullptr;
thread_local std::uint64_t t_arrivals = 0;
// The arrivals some watch was last called for: those that came in while none was there (or while
// one ran) are told to the next one called.
thread_local std::uint64_t t_told = 0;
thread_local bool t_calling = false;

} // namespace

AnswersAheadWatch::AnswersAheadWatch(std::function<void()> on_arrival)
    : on_arrival_(std::move(on_arrival)), previous_(std::exchange(t_watch, this)) {}

AnswersAheadWatch::~AnswersAheadWatch() { t_watch = previous_; }

bool AnswersAheadWatch::active() { return t_watch != nullptr; }

void AnswersAheadWatch::note_arrival() { ++t_arrivals; }

void AnswersAheadWatch::call_on_arrivals() {
    if (t_watch == nullptr || t_calling || t_told == t_arrivals) return;
    t_told = t_arrivals;
    t_calling = true;
    struct Done {
        ~Done() { t_calling = false; }
    } done;
    t_watch->on_arrival_();
}

} // namespace platform::http
