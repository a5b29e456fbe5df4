/*
 * Implements KeyIndex as a linear-probing hash table. slots_ holds each key's hash, its offset and
 * length in keys_, and its value, while keys_ holds every key's bytes end to end. A stored hash of
 * 0 marks an empty slot, so hashOf never returns 0. findOrInsert grows the table before it would
 * pass half full, so every probe reaches an empty slot. rehash moves slots without touching keys_,
 * and nothing is ever removed, so offsets stay valid until clear().
 */
#include "database/keyindex.h"

#include <algorithm>
#include <functional>

namespace qx::db {

std::uint64_t KeyIndex::hashOf(std::string_view key) {
    const std::uint64_t h = std::hash<std::string_view>{}(key);
    // std::hash can return 0, which would read as an empty slot. Mapping 0 to 1 keeps every stored
    // hash nonzero; a clash with real hash 1 is settled by the key comparison.
    return h ? h : 1;
}

void KeyIndex::clear() {
    slots_.clear();
    keys_.clear();
    count_ = 0;
}

void KeyIndex::reserve(std::size_t keys) {
    // Slot counts stay powers of two of at least 1024, so `& mask` replaces a modulo. For example,
    // reserve(3000) needs 6000 slots: 1024 → 2048 → 4096 → 8192.
    std::size_t slots = 1024;
    while (slots < keys * 2) slots *= 2;
    // The table only grows here, never shrinks.
    if (slots > slots_.size()) rehash(slots);
    keys_.reserve(keys * 12);
}

std::int64_t* KeyIndex::find(std::string_view key, std::uint64_t h) {
    // With no slots the mask would underflow, so an empty index answers null without probing.
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        // The probe stops at the first empty slot. Load stays at or below one half, so one is
        // always reached.
        if (s.hash == 0) return nullptr;
        // Hash and length are compared first, so the key bytes in keys_ are read only for likely
        // matches.
        if (s.hash == h && s.length == key.size() &&
            std::string_view(keys_).substr(s.offset, s.length) == key)
            return &s.value;
    }
}

bool KeyIndex::insert(std::string_view key, std::int64_t value) {
    bool added = false;
    findOrInsert(key, value, &added);
    return added;
}

std::int64_t* KeyIndex::findOrInsert(std::string_view key, std::uint64_t h, std::int64_t value,
                                     bool* added) {
    // The table grows before probing, even when the key turns out to be present. The first
    // insertion creates 1024 slots. With 512 keys in 1024 slots, the 513th gives 1026 > 1024, so
    // the table doubles to 2048.
    if ((count_ + 1) * 2 > slots_.size()) rehash(std::max<std::size_t>(1024, slots_.size() * 2));
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = h & mask;
    for (; slots_[i].hash != 0; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.hash == h && s.length == key.size() &&
            std::string_view(keys_).substr(s.offset, s.length) == key) {
            *added = false;
            return &s.value;
        }
    }
    // The offset is taken before the bytes are appended. The length is narrowed to 32 bits.
    slots_[i] = Slot{h, keys_.size(), std::uint32_t(key.size()), value};
    keys_.append(key);
    ++count_;
    *added = true;
    // This points into slots_, so the next insertion that triggers rehash leaves it dangling.
    return &slots_[i].value;
}

void KeyIndex::rehash(std::size_t slots) {
    // Keys are distinct and their hashes are stored, so entries are placed by hash alone, with no
    // key comparison and no rehashing of bytes.
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(slots, Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.hash == 0) continue;
        std::size_t i = s.hash & mask;
        while (slots_[i].hash != 0) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

}  // namespace qx::db
