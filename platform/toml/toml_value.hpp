#pragma once

#include "platform/toml/datetime.hpp"
#include "platform/toml/kinds.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace platform::toml {

class Value;

// Keys with their values in insertion order, found by key without a scan.
class Table {
public:
    using Entry = std::pair<std::string, Value>;

    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    // Replaces the value of an existing key in place (its position stays), else appends.
    void insert_or_assign(std::string key, Value value);

    const std::vector<Entry>& entries() const { return entries_; }
    // Defined below `Value`: clang needs the entry type complete here.
    std::size_t size() const;
    bool empty() const;

    bool operator==(const Table& other) const;

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };

    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>> index_;
};

using Array = std::vector<Value>;

// A TOML value owned on its own, detached from any document: what a record keeps of free-form
// content, and what the writers render.
class Value {
public:
    // Alternatives in the order of ValueKind.
    using Data = std::variant<std::string, std::int64_t, double, bool, Datetime, Array, Table>;

    Value(std::string text) : data_(std::move(text)) {}
    Value(std::string_view text) : data_(std::string(text)) {}
    Value(const char* text) : data_(std::string(text)) {}
    Value(std::int64_t number) : data_(number) {}
    Value(int number) : data_(std::int64_t{number}) {}
    Value(double number) : data_(number) {}
    Value(bool flag) : data_(flag) {}
    Value(Datetime datetime) : data_(std::move(datetime)) {}
    Value(Array items) : data_(std::move(items)) {}
    Value(Table table) : data_(std::move(table)) {}

    ValueKind kind() const { return static_cast<ValueKind>(data_.index()); }
    const Data& data() const { return data_; }
    Data& data() { return data_; }

    template <class T>
    const T* get_if() const {
        return std::get_if<T>(&data_);
    }
    template <class T>
    T* get_if() {
        return std::get_if<T>(&data_);
    }

    bool operator==(const Value& other) const { return data_ == other.data_; }

private:
    Data data_;
};

inline std::size_t Table::size() const { return entries_.size(); }
inline bool Table::empty() const { return entries_.empty(); }

} // namespace platform::toml
