#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quarve::test {

// Runs `body` in a forked child, as the unprivileged user 65534 when the test runs as root (so
// that file permissions hold), and gives back the text the body returned; nothing when the
// child could not drop its privileges or did not finish normally.
std::optional<std::string> output_of_unprivileged(const std::function<std::string()>& body);

} // namespace quarve::test
