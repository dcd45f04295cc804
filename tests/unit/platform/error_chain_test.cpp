/*
 * Checks how a chain of errors is printed and searched. Small error classes defined here are
 * linked through source(), and format_error_chain walks those links from the outermost error
 * inwards. The same chains are also searched for an actionable error, which is compared by
 * address.
 */
#include "platform/error/error.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

// An error with a fixed message and an optional held cause.
class Link final : public Error {
public:
    Link(std::string text, ErrorPtr cause = nullptr) : text_(std::move(text)), cause_(std::move(cause)) {}
    std::string message() const override { return text_; }
    // Only lends the cause, which lives as long as this error holds it; null ends the chain.
    const Error* source() const override { return cause_.get(); }

private:
    std::string text_;
    ErrorPtr cause_;
};

// A transparent wrapper: shows exactly what it holds.
class Transparent final : public Error {
public:
    explicit Transparent(ErrorPtr inner) : inner_(std::move(inner)) {}
    std::string message() const override { return inner_->message(); }
    // Passes on the inner error's cause, not the inner error itself, whose message would otherwise
    // be printed twice.
    const Error* source() const override { return inner_->source(); }

private:
    ErrorPtr inner_;
};

TEST(FormatErrorChain, PrintsEachCauseOnItsOwnLine) {
    const auto leaf = make_error<Link>("leaf");
    const auto middle = make_error<Link>("middle", leaf);
    // The first cause follows the message after two spaces, and each cause ends with a line feed.
    // An error with no cause gets none.
    const struct {
        ErrorPtr error;
        std::string expected;
    } cases[] = {
        {leaf, "leaf"},
        {middle, "middle  caused by: leaf\n"},
        {make_error<Link>("top\nsecond line", middle), "top\nsecond line  caused by: middle\n  caused by: leaf\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_error_chain(*c.error), c.expected);
}

TEST(FormatErrorChain, TransparentWrapperShowsInnerMessageAndItsCause) {
    const auto inner = make_error<Link>("inner", make_error<Link>("root"));
    EXPECT_EQ(format_error_chain(Transparent(inner)), "inner  caused by: root\n");
}

TEST(FormatErrorChain, ACauseWithoutTextOfItsOwnShowsNoEmptyLine) {
    const auto root = make_error<Link>("root");
    // A link with empty text is stepped over but its own cause is still followed, so "root" shows
    // behind one or two of them. With nothing behind it, only "top" remains.
    const struct {
        ErrorPtr error;
        std::string expected;
    } cases[] = {
        {make_error<Link>("top", make_error<Link>("", root)), "top  caused by: root\n"},
        {make_error<Link>("top", make_error<Link>("", make_error<Link>("", root))), "top  caused by: root\n"},
        {make_error<Link>("top", make_error<Link>("")), "top"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_error_chain(*c.error), c.expected);
        EXPECT_EQ(shown_cause_texts(*c.error).size(), c.expected == "top" ? 0u : 1u);
    }
}

class Actionable final : public ActionableError {
public:
    std::string message() const override { return "look into this"; }
};

TEST(FirstActionable, FindsTheActionableLinkOfAChainOrNone) {
    const auto actionable = make_error<Actionable>();
    const auto through_text = make_error<MessageError>("libcurl's words", actionable);
    // The actionable error is found at the head and also three links down, behind the text of
    // another error; a chain without one gives null.
    const struct {
        ErrorPtr error;
        const Error* expected;
    } cases[] = {
        {actionable, actionable.get()},
        {make_error<Link>("top", make_error<Link>("middle", through_text)), actionable.get()},
        {make_error<Link>("top", make_error<MessageError>("leaf")), nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(first_actionable(*c.error), c.expected);
    EXPECT_EQ(format_error_chain(*through_text), "libcurl's words  caused by: look into this\n");
}

} // namespace
} // namespace platform
