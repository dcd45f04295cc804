#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace bundra::lock {

// A hash of a lock's text, eight bytes a step: the texts hashed on every read are many and short.
// Every bit of the text reaches the low bits, the ones a slot is taken from.
std::size_t lock_text_hash(std::string_view text);

// Views of a lock's texts in one table probed in turn, sized once for at most `most` of them: a
// lock's identifiers and exports are checked on every read, without an allocation per text. Each
// slot keeps its text's hash, so texts are compared only where the hashes agree. The texts must
// outlive the set and none may have a null `data()` (a null view marks a free slot).
class LockTextSet {
public:
    explicit LockTextSet(std::size_t most);

    // Whether `text` was not there yet; it is from here on.
    bool insert(std::string_view text) {
        const std::size_t hash = lock_text_hash(text);
        Slot& slot = slots_[slot_of(text, hash)];
        if (slot.text.data() != nullptr) return false;
        slot = {text, hash};
        return true;
    }
    bool contains(std::string_view text) const {
        return slots_[slot_of(text, lock_text_hash(text))].text.data() != nullptr;
    }

private:
    struct Slot {
        std::string_view text;
        std::size_t hash = 0;
    };

    // The slot holding `text`, or the free one where it goes; one is always left.
    std::size_t slot_of(std::string_view text, std::size_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = hash & mask;
        while (slots_[at].text.data() != nullptr && (slots_[at].hash != hash || slots_[at].text != text))
            at = (at + 1) & mask;
        return at;
    }

    std::vector<Slot> slots_; // at most half of them used
};

} // namespace bundra::lock
