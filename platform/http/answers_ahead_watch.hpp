#pragma once

#include <functional>

namespace platform::http {

// While it lives, a wait of this thread for an answer calls `on_arrival` whenever answers to
// requests made ahead (`Client::prefetch`) came in since a watch was last called, so that they
// can be read as they come rather than after the wait. It is called between the transfer pool's
// turns, never from inside libcurl: `on_arrival` may send requests and wait for them, and those
// waits call no watch. Scopes nest: the innermost one is called.
class AnswersAheadWatch {
public:
    explicit AnswersAheadWatch(std::function<void()> on_arrival);
    ~AnswersAheadWatch();
    AnswersAheadWatch(const AnswersAheadWatch&) = delete;
    AnswersAheadWatch& operator=(const AnswersAheadWatch&) = delete;

    // Whether a watch is there to be told.
    static bool active();
    // An answer to a request made ahead has ended, well or not.
    static void note_arrival();
    // Calls the innermost watch when answers arrived since a watch was last called, unless one is
    // running.
    static void call_on_arrivals();

private:
    std::function<void()> on_arrival_;
    AnswersAheadWatch* previous_;
};

} // namespace platform::http
