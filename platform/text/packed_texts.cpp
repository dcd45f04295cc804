/*
 * Holds the slower paths of the packed list and its pool: new chunks, copies, growth, removal and
 * sorting. Storage changes follow one order: allocate the new block, copy the old contents into
 * it, and only then release the old one. The copying reads the list's current count and byte
 * total, so those are updated last.
 */
#include "platform/text/packed_texts.hpp"

#include <functional>
#include <limits>
#include <new>
#include <stdexcept>

namespace platform::text {

namespace {

// Ends are kept in 32 bits; no list of texts comes near 4 GiB.
constexpr std::size_t kMostPacked = std::numeric_limits<std::uint32_t>::max();

} // namespace

void PackedTextsPool::next_chunk(std::size_t size) {
    // Gives up only the pool's own hold; lists cut from the old chunk keep it alive. What was left
    // uncut in it is not used again.
    if (chunk_ != nullptr) drop(chunk_);
    // Each chunk twice the one before, up to a bound: a small file takes little, a large one few.
    const std::size_t bytes = std::max(next_size_, size + kHeader);
    next_size_ = std::min(2 * next_size_, kLargestChunk);
    void* block = ::operator new(bytes);
    // The count starts at 1 for the pool itself, and each cut adds one.
    chunk_ = ::new (block) Chunk{1};
    free_ = static_cast<char*>(block) + kHeader;
    left_ = bytes - kHeader;
}

void PackedTextsPool::drop(Chunk* chunk) {
    // `fetch_sub` returns the count before the subtraction, so 1 means this was the last holder.
    // The acquire-release order makes what other threads did with the chunk happen before it is
    // freed.
    if (chunk->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        chunk->~Chunk();
        ::operator delete(chunk);
    }
}

PackedTexts::Heap PackedTexts::allocate(std::size_t room_count, std::size_t room_bytes) {
    // Tested before the casts below, which would otherwise cut the sizes to 32 bits.
    if (room_count > kMostPacked || room_bytes > kMostPacked) throw std::length_error("PackedTexts: too many bytes");
    void* block = ::operator new((room_count + 1) * sizeof(std::uint32_t) + room_bytes);
    const Heap h{static_cast<char*>(block), static_cast<std::uint32_t>(room_count),
                 static_cast<std::uint32_t>(room_bytes)};
    heap_ends(h)[0] = 0;
    return h;
}

void PackedTexts::copy_into(const Heap& to) const {
    std::uint32_t* ends = heap_ends(to);
    if (allocated()) {
        const Heap from = heap();
        if (count_ != 0) std::memcpy(ends + 1, heap_ends(from) + 1, count_ * sizeof(std::uint32_t));
        if (bytes_ != 0) std::memcpy(heap_bytes(to), heap_bytes(from), bytes_);
        return;
    }
    // Ends kept in the value are single bytes running backwards from the back of the store; here
    // they are widened and put in forward order.
    for (std::size_t i = 0; i < count_; ++i)
        ends[i + 1] = store_[kStore - 1 - i];
    if (bytes_ != 0) std::memcpy(heap_bytes(to), store_, bytes_);
}

// Leaves the count and byte total alone. The old block goes first, so anything needed from it must
// already be copied.
void PackedTexts::take_heap(const Heap& h) {
    release();
    std::memcpy(store_, &h, sizeof h);
    store_[kStore] = kAllocated;
}

void PackedTexts::copy_from_heap(const PackedTexts& other) {
    const Heap from = other.heap();
    // The copy constructor has set both counts and left the store zeroed, so its last byte already
    // says the texts are kept in the value. A list that shrank in its block thus comes back into
    // the value when copied.
    if (fits_locally(count_, bytes_)) {
        if (bytes_ != 0) std::memcpy(store_, heap_bytes(from), bytes_);
        for (std::size_t i = 0; i < count_; ++i)
            store_[kStore - 1 - i] = static_cast<unsigned char>(heap_ends(from)[i + 1]);
        return;
    }
    const Heap to = allocate(count_, bytes_);
    other.copy_into(to);
    std::memcpy(store_, &to, sizeof to);
    store_[kStore] = kAllocated;
}

void PackedTexts::rehouse(std::size_t room_count, std::size_t room_bytes) {
    const Heap to = allocate(room_count, room_bytes);
    // Most lists are reserved for while still empty, as a reader fills them.
    if (count_ != 0) copy_into(to);
    take_heap(to);
}

void PackedTexts::grow_and_push(std::string_view text) {
    const std::size_t count = std::size_t{count_} + 1;
    // Written as a subtraction so that the sum cannot overflow.
    if (text.size() > kMostPacked - bytes_) throw std::length_error("PackedTexts: too many bytes");
    const std::size_t bytes = bytes_ + text.size();
    // Each room doubles when it is short, as a vector's would.
    std::size_t room_count = allocated() ? heap().room_count : 0;
    std::size_t room_bytes = allocated() ? heap().room_bytes : 0;
    // A 40-byte text pushed to an empty list gets room for 4 texts and 62 bytes. A 30-byte one
    // after it needs 70 bytes, so the byte room becomes 124 while the count room stays 4.
    if (count > room_count) room_count = std::max({count, 2 * room_count, std::size_t{4}});
    if (bytes > room_bytes) room_bytes = std::max({bytes, 2 * room_bytes, 2 * kStore});
    const Heap to = allocate(room_count, room_bytes);
    copy_into(to);
    // `text` may be one of ours: it is copied before the old room goes.
    if (!text.empty()) std::memcpy(heap_bytes(to) + bytes_, text.data(), text.size());
    heap_ends(to)[count] = static_cast<std::uint32_t>(bytes);
    take_heap(to);
    count_ = static_cast<std::uint32_t>(count);
    bytes_ = static_cast<std::uint32_t>(bytes);
}

void PackedTexts::erase(std::string_view text) {
    if (!contains(text)) return;
    char* bytes = const_cast<char*>(data());
    // Texts move down as others are taken out, so a `text` that is one of ours is copied first.
    std::string own;
    // The `std::less` family orders even pointers into unrelated objects, which the built-in
    // operators do not promise.
    if (std::less_equal<>{}(bytes, text.data()) && std::less<>{}(text.data(), bytes + bytes_)) {
        own = text;
        text = own;
    }
    std::size_t kept = 0;
    std::size_t written = 0;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        // Read before anything is written: `kept` never passes `i`, so a slot is overwritten only
        // after its old end was used. Taking `a` out of `a`, `bb`, `a`, `c` leaves `bbc` with ends
        // 2 and 3.
        const std::size_t end = end_of(i);
        if (std::string_view(bytes + begin, end - begin) != text) {
            if (written != begin) std::memmove(bytes + written, bytes + begin, end - begin);
            written += end - begin;
            if (allocated())
                heap_ends(heap())[kept + 1] = static_cast<std::uint32_t>(written);
            else
                store_[kStore - 1 - kept] = static_cast<unsigned char>(written);
            ++kept;
        }
        begin = end;
    }
    count_ = static_cast<std::uint32_t>(kept);
    bytes_ = static_cast<std::uint32_t>(written);
}

void PackedTexts::sort() {
    // These views point into this list's own storage, so the sorted texts are gathered in a second
    // list and the old storage is released only by the final move.
    std::vector<std::string_view> order(begin(), end());
    if (std::is_sorted(order.begin(), order.end())) return;
    std::sort(order.begin(), order.end());
    PackedTexts sorted;
    sorted.reserve(order.size(), bytes_);
    for (const std::string_view text : order)
        sorted.push_back(text);
    *this = std::move(sorted);
}

} // namespace platform::text
