#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bundra::cli {

// A named set of arguments. A required group needs one member present; a group that does
// not allow several members makes any two of them conflict.
class ArgGroup {
public:
    explicit ArgGroup(std::string id) : id_(std::move(id)) {}

    ArgGroup& arg(std::string id) {
        members_.push_back(std::move(id));
        return *this;
    }
    ArgGroup& args(std::vector<std::string> ids) {
        for (std::string& id : ids)
            members_.push_back(std::move(id));
        return *this;
    }
    ArgGroup& required(bool yes = true) {
        required_ = yes;
        return *this;
    }
    ArgGroup& multiple(bool yes = true) {
        multiple_ = yes;
        return *this;
    }

    const std::string& id() const { return id_; }
    const std::vector<std::string>& members() const { return members_; }
    bool is_required() const { return required_; }
    bool allows_multiple() const { return multiple_; }

private:
    std::string id_;
    std::vector<std::string> members_;
    bool required_ = false;
    bool multiple_ = false;
};

} // namespace bundra::cli
