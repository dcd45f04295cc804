/*
 * Keeps a per-thread flag that is true while a ReadingAhead lives; nested scopes restore the value
 * they found.
 */
#include "core/index/reading_ahead.hpp"

#include <utility>

namespace bundra::index {
namespace {

thread_local bool t_reading_ahead = false;

} // namespace

ReadingAhead::ReadingAhead() : previous_(std::exchange(t_reading_ahead, true)) {}

ReadingAhead::~ReadingAhead() { t_reading_ahead = previous_; }

bool ReadingAhead::active() { return t_reading_ahead; }

} // namespace bundra::index
