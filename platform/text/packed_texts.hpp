#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

// A list of texts packed one after another into one string: many short texts in two
// allocations, each still readable after whatever they were copied from has changed. A value:
// copied, compared and ordered as the list of its texts.
class PackedTexts {
public:
    // Reads the texts in order; a text it gave stays valid until the list changes.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using reference = std::string_view;
        using pointer = void;

        const_iterator() = default;
        const_iterator(const PackedTexts* texts, std::size_t at) : texts_(texts), at_(at) {}

        std::string_view operator*() const { return (*texts_)[at_]; }
        std::string_view operator[](difference_type n) const { return (*texts_)[at_ + n]; }
        const_iterator& operator++() { return ++at_, *this; }
        const_iterator operator++(int) { return {texts_, at_++}; }
        const_iterator& operator--() { return --at_, *this; }
        const_iterator operator--(int) { return {texts_, at_--}; }
        const_iterator& operator+=(difference_type n) { return at_ += n, *this; }
        const_iterator& operator-=(difference_type n) { return at_ -= n, *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

    private:
        const PackedTexts* texts_ = nullptr;
        std::size_t at_ = 0;
    };
    using value_type = std::string_view;
    using iterator = const_iterator;

    PackedTexts() = default;
    PackedTexts(std::initializer_list<std::string_view> texts) { assign(texts.begin(), texts.end()); }
    explicit PackedTexts(const std::vector<std::string>& texts) { assign(texts.begin(), texts.end()); }

    void reserve(std::size_t count, std::size_t bytes) {
        ends_.reserve(count);
        bytes_.reserve(bytes);
    }
    void push_back(std::string_view text) {
        bytes_.append(text);
        ends_.push_back(bytes_.size());
    }
    // Takes out every text equal to `text`, keeping the others in order.
    void erase(std::string_view text) {
        if (!contains(text)) return;
        PackedTexts kept;
        kept.reserve(size(), bytes_.size());
        for (const std::string_view other : *this)
            if (other != text) kept.push_back(other);
        *this = std::move(kept);
    }
    void clear() {
        bytes_.clear();
        ends_.clear();
    }

    std::size_t size() const { return ends_.size(); }
    std::size_t total_bytes() const { return bytes_.size(); }
    bool empty() const { return ends_.empty(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(bytes_).substr(begin, ends_[i] - begin);
    }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    bool contains(std::string_view text) const { return std::find(begin(), end(), text) != end(); }
    std::vector<std::string> to_strings() const { return {begin(), end()}; }

    // The same texts in byte order (as `std::sort` orders strings).
    void sort() {
        std::vector<std::string_view> order(begin(), end());
        if (std::is_sorted(order.begin(), order.end())) return;
        std::sort(order.begin(), order.end());
        PackedTexts sorted;
        sorted.reserve(order.size(), bytes_.size());
        for (const std::string_view text : order)
            sorted.push_back(text);
        *this = std::move(sorted);
    }

    // Equal ends and bytes are the same texts, and no other list packs them so.
    friend bool operator==(const PackedTexts& a, const PackedTexts& b) {
        return a.ends_ == b.ends_ && a.bytes_ == b.bytes_;
    }
    friend bool operator==(const PackedTexts& a, const std::vector<std::string>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend std::strong_ordering operator<=>(const PackedTexts& a, const PackedTexts& b) {
        return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    template <class It>
    void assign(It first, It last) {
        std::size_t bytes = 0;
        for (It it = first; it != last; ++it)
            bytes += std::string_view(*it).size();
        reserve(static_cast<std::size_t>(std::distance(first, last)), bytes);
        for (; first != last; ++first)
            push_back(*first);
    }

    std::string bytes_;
    std::vector<std::size_t> ends_;
};

} // namespace platform::text
