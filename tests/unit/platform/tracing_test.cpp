/*
 * Checks that events reach a subscriber only while one is installed, and only up to the level it
 * was made with.
 */
#include "platform/log/tracing.hpp"

#include <gtest/gtest.h>

namespace platform::tracing {
namespace {

TEST(Tracing, NoSubscriberMeansNothingIsEnabled) {
    EXPECT_FALSE(enabled(Level::Error, "quarve::profiling"));
    emit({Level::Info, "quarve::profiling", "", {}}); // goes nowhere, must not crash
}

TEST(Tracing, SubscriberSeesEventsWithFields) {
    auto capture = std::make_shared<CaptureSubscriber>(Level::Info);
    // Installs the subscriber for this scope only, so other tests still start without one.
    ScopedSubscriber scope(capture);
    EXPECT_TRUE(enabled(Level::Info, "quarve::profiling"));
    EXPECT_FALSE(enabled(Level::Debug, "quarve::profiling"));
    emit({Level::Info, "quarve::profiling", "", {{"stage", std::string("model_build")}, {"ms", 1.5}}});
    emit({Level::Debug, "quarve::profiling", "dropped", {}});
    // Two events were emitted, but Debug is more detailed than the Info limit, so only the first
    // is kept.
    ASSERT_EQ(capture->events().size(), 1u);
    EXPECT_EQ(std::get<std::string>(capture->events()[0].fields[0].value), "model_build");
    EXPECT_DOUBLE_EQ(std::get<double>(capture->events()[0].fields[1].value), 1.5);
}

} // namespace
} // namespace platform::tracing
