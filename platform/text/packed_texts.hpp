#pragma once

#include "platform/text/short_copy.hpp"

#include <algorithm>
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

// Where the lists one reader makes get their blocks: cut one after another from a few shared
// chunks, so that a file of thousands of lists costs a few allocations rather than one a list. A
// chunk is freed once the pool has moved on from it and the last list cut from it is gone. A list
// from a pool is a value like any other: it changes its texts within its own block alone, and
// moves to a block of its own when it outgrows it. Lists cut from one pool may be dropped on
// different threads.
class PackedTextsPool {
public:
    PackedTextsPool() = default;
    PackedTextsPool(const PackedTextsPool&) = delete;
    PackedTextsPool& operator=(const PackedTextsPool&) = delete;
    ~PackedTextsPool() {
        if (chunk_ != nullptr) drop(chunk_);
    }

private:
    friend class PackedTexts;
    // The count of holders (the pool while it cuts from the chunk, and each list cut from it),
    // then the bytes cut.
    struct Chunk {
        std::atomic<std::uint32_t> holders;
    };
    static constexpr std::size_t kHeader = 8; // keeps what is cut aligned for its ends
    static_assert(sizeof(Chunk) <= kHeader);
    static constexpr std::size_t kFirstChunk = 4096;
    static constexpr std::size_t kLargestChunk = 65536;

    // `size` bytes (a multiple of 4) for one list, which then holds their chunk.
    [[gnu::always_inline]] char* cut(std::size_t size, Chunk*& chunk) {
        if (size > left_) [[unlikely]]
            next_chunk(size);
        char* at = free_;
        free_ += size;
        left_ -= size;
        chunk_->holders.fetch_add(1, std::memory_order_relaxed);
        chunk = chunk_;
        return at;
    }
    // A fresh chunk with room for at least `size` bytes.
    void next_chunk(std::size_t size);
    static void drop(Chunk* chunk);

    Chunk* chunk_ = nullptr;
    char* free_ = nullptr;
    std::size_t left_ = 0;
    std::size_t next_size_ = kFirstChunk;
};

// A list of texts packed one after another, each still readable after whatever it was copied
// from has changed. Lockfiles and manifests hold thousands of such lists, most of them one short
// IRI or a few names, and an allocation costs more than reading them: a list that fits in the
// value itself (one text of up to 30 bytes, or a few shorter ones) allocates nothing, a longer one
// allocates one block for where each text ends and all the bytes (or takes it from a reader's
// `PackedTextsPool`), an empty one nothing at all. A value: copied, compared and ordered as the list
// of its texts.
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
    PackedTexts(const PackedTexts& other) : count_(other.count_), bytes_(other.bytes_) {
        if (other.allocated()) {
            copy_from_heap(other);
        } else {
            std::memcpy(store_, other.store_, sizeof store_);
        }
    }
    PackedTexts(PackedTexts&& other) noexcept : count_(other.count_), bytes_(other.bytes_) {
        std::memcpy(store_, other.store_, sizeof store_);
        other.count_ = other.bytes_ = 0;
        other.store_[kStore] = 0;
    }
    PackedTexts& operator=(const PackedTexts& other) {
        if (this != &other) *this = PackedTexts(other);
        return *this;
    }
    PackedTexts& operator=(PackedTexts&& other) noexcept {
        if (this != &other) {
            release();
            count_ = other.count_;
            bytes_ = other.bytes_;
            std::memcpy(store_, other.store_, sizeof store_);
            other.count_ = other.bytes_ = 0;
            other.store_[kStore] = 0;
        }
        return *this;
    }
    PackedTexts& operator=(const std::vector<std::string>& texts) { return *this = PackedTexts(texts); }
    PackedTexts& operator=(std::initializer_list<std::string_view> texts) { return *this = PackedTexts(texts); }
    ~PackedTexts() { release(); }

    // Room for `count` texts of `bytes` bytes in all, so that pushing them allocates at most once.
    void reserve(std::size_t count, std::size_t bytes) {
        if (allocated() ? count > heap().room_count || bytes > heap().room_bytes : !fits_locally(count, bytes))
            rehouse(std::max<std::size_t>(count, count_), std::max<std::size_t>(bytes, bytes_));
    }
    void push_back(std::string_view text) {
        if (allocated()) {
            const Heap h = heap();
            if (count_ < h.room_count && text.size() <= h.room_bytes - bytes_) {
                append_to_heap(h, text);
                return;
            }
        } else if (text.size() < kStore - bytes_ - count_) {
            copy_short_text(reinterpret_cast<char*>(store_) + bytes_, text.data(), text.size());
            bytes_ += static_cast<std::uint32_t>(text.size());
            store_[kStore - 1 - count_] = static_cast<unsigned char>(bytes_);
            ++count_;
            return;
        }
        grow_and_push(text);
    }
    // Appends `texts` in order, none of them the list's own, with room made for them all at once.
    void append(std::span<const std::string_view> texts) {
        if (count_ != 0) {
            for (const std::string_view text : texts)
                push_back(text);
            return;
        }
        std::size_t bytes = 0;
        for (const std::string_view text : texts)
            bytes += text.size();
        reserve(texts.size(), bytes);
        if (!allocated()) {
            for (const std::string_view text : texts)
                push_back(text);
            return;
        }
        fill(heap(), texts);
    }
    // The same, the room cut from `pool` when the list is empty and its texts do not fit in the value.
    void append(std::span<const std::string_view> texts, PackedTextsPool& pool) {
        if (count_ != 0) {
            append(texts);
            return;
        }
        std::size_t bytes = 0;
        for (const std::string_view text : texts)
            bytes += text.size();
        if (fits_locally(texts.size(), bytes)) {
            for (const std::string_view text : texts)
                push_back(text);
            return;
        }
        // Rounded up, so that the next list's ends are aligned too.
        const std::size_t size = ((texts.size() + 1) * sizeof(std::uint32_t) + bytes + 3) & ~std::size_t{3};
        if (size > kMostPooled) {
            append(texts);
            return;
        }
        PackedTextsPool::Chunk* chunk = nullptr;
        const auto count = static_cast<std::uint32_t>(texts.size());
        const Heap h{pool.cut(size, chunk), count,
                     static_cast<std::uint32_t>(size - (std::size_t{count} + 1) * sizeof(std::uint32_t))};
        std::memcpy(store_, &h, sizeof h);
        std::memcpy(store_ + sizeof h, &chunk, sizeof chunk);
        store_[kStore] = kPooled;
        fill(h, texts);
    }
    // Takes out every text equal to `text`, keeping the others in order.
    void erase(std::string_view text);
    // Empties the list; an allocated block is kept for what comes next.
    void clear() { count_ = bytes_ = 0; }

    std::size_t size() const { return count_; }
    std::size_t total_bytes() const { return bytes_; }
    bool empty() const { return count_ == 0; }
    std::string_view operator[](std::size_t i) const {
        if (allocated()) {
            const Heap h = heap();
            const std::uint32_t* ends = heap_ends(h);
            return {heap_bytes(h) + ends[i], ends[i + 1] - ends[i]};
        }
        const std::size_t begin = store_[kStore - i];
        return {reinterpret_cast<const char*>(store_) + begin, store_[kStore - 1 - i] - begin};
    }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    bool contains(std::string_view text) const { return std::find(begin(), end(), text) != end(); }
    std::vector<std::string> to_strings() const { return {begin(), end()}; }

    // The same texts in byte order (as `std::sort` orders strings).
    void sort();

    friend bool operator==(const PackedTexts& a, const PackedTexts& b) {
        if (a.count_ != b.count_ || a.bytes_ != b.bytes_) return false;
        if (a.bytes_ != 0 && std::memcmp(a.data(), b.data(), a.bytes_) != 0) return false;
        // The same bytes split at the same places are the same texts.
        for (std::size_t i = 0; i < a.count_; ++i)
            if (a.end_of(i) != b.end_of(i)) return false;
        return true;
    }
    friend bool operator==(const PackedTexts& a, const std::vector<std::string>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend std::strong_ordering operator<=>(const PackedTexts& a, const PackedTexts& b) {
        return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    // Kept in the value: the bytes from the front of `store_`, and where each text ends as one
    // byte from its back, before its last byte. Allocated: `store_` holds a `Heap`, whose block
    // holds a zero and `room_count` ends, then `room_bytes` bytes; a block cut from a pool is
    // followed there by its chunk. The last byte of `store_` says which (0 kept, 1 allocated, 2 cut
    // from a pool), and is where the first text begins when kept: each text begins where the one
    // before ends, the first one too, so a text is read without a branch.
    static constexpr std::size_t kStore = 31;
    static constexpr unsigned char kAllocated = 1;
    static constexpr unsigned char kPooled = 2;
    // A list larger than this has a block of its own, so that no chunk is held mostly by one list.
    static constexpr std::size_t kMostPooled = 1024;
    struct Heap {
        char* block;
        std::uint32_t room_count;
        std::uint32_t room_bytes;
    };
    static_assert(sizeof(Heap) + sizeof(PackedTextsPool::Chunk*) <= kStore);

    static bool fits_locally(std::size_t count, std::size_t bytes) { return count + bytes <= kStore; }
    Heap heap() const {
        Heap h;
        std::memcpy(&h, store_, sizeof h);
        return h;
    }
    bool allocated() const { return store_[kStore] != 0; }
    // The block's ends, from the zero before the first text's end.
    static std::uint32_t* heap_ends(const Heap& h) { return reinterpret_cast<std::uint32_t*>(h.block); }
    static char* heap_bytes(const Heap& h) {
        return h.block + (std::size_t{h.room_count} + 1) * sizeof(std::uint32_t);
    }
    const char* data() const { return allocated() ? heap_bytes(heap()) : reinterpret_cast<const char*>(store_); }
    std::size_t end_of(std::size_t i) const { return allocated() ? heap_ends(heap())[i + 1] : store_[kStore - 1 - i]; }

    void append_to_heap(const Heap& h, std::string_view text) {
        if (!text.empty()) std::memcpy(heap_bytes(h) + bytes_, text.data(), text.size());
        bytes_ += static_cast<std::uint32_t>(text.size());
        heap_ends(h)[++count_] = bytes_;
    }
    void release() {
        if (store_[kStore] == kAllocated) {
            ::operator delete(heap().block);
        } else if (store_[kStore] == kPooled) {
            PackedTextsPool::Chunk* chunk;
            std::memcpy(&chunk, store_ + sizeof(Heap), sizeof chunk);
            PackedTextsPool::drop(chunk);
        }
    }
    // `texts` into the empty block `h`, straight in, nothing asked per text: a reader's lists.
    void fill(const Heap& h, std::span<const std::string_view> texts) {
        std::uint32_t* ends = heap_ends(h);
        char* to = heap_bytes(h);
        std::uint32_t end = 0;
        *ends = 0;
        for (const std::string_view text : texts) {
            copy_short_text(to + end, text.data(), text.size());
            end += static_cast<std::uint32_t>(text.size());
            *++ends = end;
        }
        count_ = static_cast<std::uint32_t>(texts.size());
        bytes_ = end;
    }

    template <class It>
    void assign(It first, It last) {
        std::size_t bytes = 0;
        for (It it = first; it != last; ++it)
            bytes += std::string_view(*it).size();
        reserve(static_cast<std::size_t>(std::distance(first, last)), bytes);
        for (; first != last; ++first)
            push_back(*first);
    }

    // Out of line, off the common paths: a copy of an allocated list (kept in the value if it
    // fits), a move into a block with the given room, and a push that needs more room.
    void copy_from_heap(const PackedTexts& other);
    void rehouse(std::size_t room_count, std::size_t room_bytes);
    void grow_and_push(std::string_view text);
    static Heap allocate(std::size_t room_count, std::size_t room_bytes);
    // Our ends and bytes into `to`, which has room for them.
    void copy_into(const Heap& to) const;
    // Frees the old block, if any, for `h`.
    void take_heap(const Heap& h);

    std::uint32_t count_ = 0;
    std::uint32_t bytes_ = 0;
    alignas(8) unsigned char store_[kStore + 1]{};
};

static_assert(sizeof(PackedTexts) == 40);

} // namespace platform::text
