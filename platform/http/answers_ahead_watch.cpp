#include "platform/http/answers_ahead_watch.hpp"

#include <utility>

namespace platform::http {
namespace {

thread_local AnswersAheadWatch* t_watch = nullptr;
thread_local std::uint64_t t_arrivals = 0;

} // namespace

AnswersAheadWatch::AnswersAheadWatch(std::function<void()> on_arrival)
    : on_arrival_(std::move(on_arrival)), previous_(std::exchange(t_watch, this)), seen_(t_arrivals) {}

AnswersAheadWatch::~AnswersAheadWatch() { t_watch = previous_; }

bool AnswersAheadWatch::active() { return t_watch != nullptr; }

void AnswersAheadWatch::note_arrival() { ++t_arrivals; }

void AnswersAheadWatch::call_on_arrivals() {
    AnswersAheadWatch* watch = t_watch;
    if (watch == nullptr || watch->calling_ || watch->seen_ == t_arrivals) return;
    watch->seen_ = t_arrivals;
    watch->calling_ = true;
    struct Done {
        AnswersAheadWatch* watch;
        ~Done() { watch->calling_ = false; }
    } done{watch};
    watch->on_arrival_();
}

} // namespace platform::http
