#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// What every error value offers to the chain printer: its own message and, optionally, the
// error that caused it. The cause is borrowed from inside this error, so chains always end.
class Error {
public:
    virtual ~Error() = default;
    virtual std::string message() const = 0;
    virtual const Error* source() const { return nullptr; }
};

// A held error of any module, shared so that error values stay cheap to copy.
using ErrorPtr = std::shared_ptr<const Error>;

template <class E, class... Args>
ErrorPtr make_error(Args&&... args) {
    return std::make_shared<const E>(std::forward<Args>(args)...);
}

// Holds an error value of any module as it is, its type deduced.
template <class E>
ErrorPtr error_ptr(E error) {
    return make_error<E>(std::move(error));
}

// An error that only carries a fixed message and, at most, the error that caused it.
class MessageError final : public Error {
public:
    explicit MessageError(std::string text, ErrorPtr cause = nullptr)
        : text_(std::move(text)), cause_(std::move(cause)) {}
    std::string message() const override { return text_; }
    const Error* source() const override { return cause_.get(); }

private:
    std::string text_;
    ErrorPtr cause_;
};

// An error that tells the user what to look into (a server certificate nobody trusts) where the
// errors around it only tell what failed. An error that quotes another's message inline, and so
// shows none of that one's causes, still shows this one as its cause (`first_actionable`).
class ActionableError : public Error {};

// The first actionable error of `error`'s chain, `error` itself included; null when there is none.
const Error* first_actionable(const Error& error);

// The texts of the causes a printed chain shows, in order: every link after `error` but those
// whose own text is empty (such a link only passes on what caused it, and its causes still
// follow), so that no "caused by:" line stands empty.
std::vector<std::string> shown_cause_texts(const Error& error);

// The message, then "  caused by: {cause}\n" for every shown cause of the chain. The first cause
// continues the message's last line.
std::string format_error_chain(const Error& error);

} // namespace platform
