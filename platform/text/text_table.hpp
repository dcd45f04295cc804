#pragma once

#include "platform/text/short_text_hash.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::text {

// Values keyed by text in one flat array (open addressing, linear probing), the keys' bytes
// copied into one shared string. For tables of a few thousand short keys built on every run,
// where a node and a string per key cost more than all the lookups made in them.
template <class Value>
class TextTable {
public:
    TextTable() = default;
    // Room for `expected` keys of `key_bytes` in all without growing.
    explicit TextTable(std::size_t expected, std::size_t key_bytes = 0) {
        reserve(expected);
        keys_.reserve(key_bytes);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    void reserve(std::size_t expected) {
        std::size_t capacity = 8;
        while (capacity < 2 * expected)
            capacity *= 2;
        if (capacity > slots_.size()) rebuild(capacity);
    }

    const Value* find(std::string_view key) const {
        if (slots_.empty()) return nullptr;
        const std::size_t at = probe(key, hash_of(key));
        return slots_[at].used ? &slots_[at].value : nullptr;
    }
    Value* find(std::string_view key) { return const_cast<Value*>(std::as_const(*this).find(key)); }
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // The value of `key`, made with `Value{}` when the key is new; the second member says so.
    std::pair<Value*, bool> try_emplace(std::string_view key) {
        if (2 * (size_ + 1) > slots_.size()) rebuild(slots_.empty() ? 8 : 2 * slots_.size());
        const std::size_t hash = hash_of(key);
        const std::size_t at = probe(key, hash);
        Slot& slot = slots_[at];
        if (slot.used) return {&slot.value, false};
        // A free slot holds a fresh value already.
        slot.hash = hash;
        slot.offset = keys_.size();
        slot.length = key.size();
        slot.used = true;
        keys_.append(key);
        live_key_bytes_ += key.size();
        ++size_;
        return {&slot.value, true};
    }
    Value& operator[](std::string_view key) { return *try_emplace(key).first; }

    // Removes `key` and its value; false when it was absent.
    bool erase(std::string_view key) {
        if (slots_.empty()) return false;
        std::size_t hole = probe(key, hash_of(key));
        if (!slots_[hole].used) return false;
        live_key_bytes_ -= slots_[hole].length;
        --size_;
        // Backward shift: every later key of the run that may move into the hole does, so no
        // probe ever stops short of its key.
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t next = (hole + 1) & mask; slots_[next].used; next = (next + 1) & mask) {
            const std::size_t home = slots_[next].hash & mask;
            if (((next - home) & mask) >= ((next - hole) & mask)) {
                slots_[hole] = std::move(slots_[next]);
                hole = next;
            }
        }
        slots_[hole] = Slot{};
        // The bytes of erased keys stay behind until they outweigh the live ones.
        if (keys_.size() > 2 * live_key_bytes_ + 4096) rebuild(slots_.size());
        return true;
    }

    // Calls `visit(key, value)` for every key, in no particular order.
    template <class Visit>
    void for_each(Visit&& visit) const {
        for (const Slot& slot : slots_)
            if (slot.used) visit(key_of(slot), slot.value);
    }

private:
    struct Slot {
        std::size_t hash = 0;
        std::size_t offset = 0; // of the key's bytes in `keys_`
        std::size_t length = 0;
        bool used = false;
        Value value{};
    };

    static std::size_t hash_of(std::string_view key) { return short_text_hash(key); }

    std::string_view key_of(const Slot& slot) const { return {keys_.data() + slot.offset, slot.length}; }
    bool holds(const Slot& slot, std::string_view key) const {
        return slot.length == key.size() &&
               short_text_detail::same_bytes(keys_.data() + slot.offset, key.data(), key.size());
    }

    // The slot holding `key`, or the free slot where it would go.
    std::size_t probe(std::string_view key, std::size_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = hash & mask;
        while (slots_[at].used && (slots_[at].hash != hash || !holds(slots_[at], key)))
            at = (at + 1) & mask;
        return at;
    }

    // Moves every key into `capacity` slots (a power of two), their bytes packed anew.
    void rebuild(std::size_t capacity) {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
        std::string old_keys = std::exchange(keys_, {});
        keys_.reserve(live_key_bytes_);
        const std::size_t mask = capacity - 1;
        for (Slot& slot : old) {
            if (!slot.used) continue;
            std::size_t at = slot.hash & mask;
            while (slots_[at].used)
                at = (at + 1) & mask;
            const std::size_t offset = keys_.size();
            keys_.append(old_keys, slot.offset, slot.length);
            slot.offset = offset;
            slots_[at] = std::move(slot);
        }
    }

    std::vector<Slot> slots_;
    std::string keys_;
    std::size_t live_key_bytes_ = 0;
    std::size_t size_ = 0;
};

// A set of texts held elsewhere, by view: a table like `TextTable` that copies no key. For checks
// over texts that outlive it (a lock's identifiers and symbols), built and dropped in one call.
class TextViewSet {
public:
    // Room for `expected` texts without growing.
    explicit TextViewSet(std::size_t expected) {
        std::size_t capacity = 8;
        while (capacity < 2 * expected)
            capacity *= 2;
        slots_.resize(capacity);
    }

    std::size_t size() const { return size_; }

    // Adds `text`, which must stay where it is while the set lives; false when it was there.
    bool insert(std::string_view text) {
        if (2 * (size_ + 1) > slots_.size()) grow();
        const std::size_t hash = short_text_hash(text);
        Slot& slot = slots_[probe(text, hash)];
        if (slot.used) return false;
        slot = Slot{text.data(), text.size(), hash, true};
        ++size_;
        return true;
    }
    bool contains(std::string_view text) const { return slots_[probe(text, short_text_hash(text))].used; }

private:
    struct Slot {
        const char* data = nullptr;
        std::size_t size = 0;
        std::size_t hash = 0;
        bool used = false;
    };

    // The slot holding `text`, or the free slot where it would go.
    std::size_t probe(std::string_view text, std::size_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = hash & mask;
        while (slots_[at].used &&
               (slots_[at].hash != hash || slots_[at].size != text.size() ||
                !short_text_detail::same_bytes(slots_[at].data, text.data(), text.size())))
            at = (at + 1) & mask;
        return at;
    }

    void grow() {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(2 * slots_.size()));
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (!slot.used) continue;
            std::size_t at = slot.hash & mask;
            while (slots_[at].used)
                at = (at + 1) & mask;
            slots_[at] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

} // namespace platform::text
