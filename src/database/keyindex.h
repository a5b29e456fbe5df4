#pragma once
// Look-ups of 10^5-10^6 text keys (objects' Unit and ID) read from the engine, where a join
// would probe an index once per row.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx::db {

// Key -> a number: open addressing over one array of slots and one buffer of key bytes, so a
// look-up costs about one cache miss instead of a chain of nodes.
class KeyIndex {
  public:
    void clear();
    std::size_t size() const { return count_; }
    // Room for `keys` keys without growing.
    void reserve(std::size_t keys);
    // The number stored for `key`, or null.
    std::int64_t* find(std::string_view key) { return find(key, hashOf(key)); }
    bool contains(std::string_view key) { return find(key) != nullptr; }
    // Stores `value` for `key` unless the key is present already (then false, unchanged).
    bool insert(std::string_view key, std::int64_t value);
    // The number stored for `key`; a new key is stored with `value` first (`added` tells).
    // The pointer is valid until the next insertion.
    std::int64_t* findOrInsert(std::string_view key, std::int64_t value, bool* added) {
        return findOrInsert(key, hashOf(key), value, added);
    }

    // The same with the key's hash worked out beforehand, and a hint to fetch the slot a
    // hash starts at: a batch of look-ups then waits for memory once, not once per key.
    static std::uint64_t hashOf(std::string_view key);
    std::int64_t* find(std::string_view key, std::uint64_t hash);
    std::int64_t* findOrInsert(std::string_view key, std::uint64_t hash, std::int64_t value,
                               bool* added);
    void prefetch(std::uint64_t hash) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }
    // Once the slot is at hand: a hint to fetch the bytes of the key stored there, which a
    // look-up compares next.
    void prefetchKey(std::uint64_t hash) const {
        if (slots_.empty()) return;
        const Slot& s = slots_[hash & (slots_.size() - 1)];
        if (s.hash == hash) __builtin_prefetch(keys_.data() + s.offset);
    }

  private:
    struct Slot {
        std::uint64_t hash = 0;  // 0: empty
        std::size_t offset = 0;
        std::uint32_t length = 0;
        std::int64_t value = 0;
    };
    void rehash(std::size_t slots);
    std::vector<Slot> slots_;
    std::string keys_;
    std::size_t count_ = 0;
};

// The keys of up to kSize rows, looked up together: each key's slot is asked for from memory
// when the key is added, so the cache misses of a scan's look-ups overlap instead of following
// one another. The caller adds rows until full(), then looks each one up and clear()s;
// prefetchKeys() first overlaps the misses of the stored keys' bytes too.
class KeyBatch {
  public:
    static constexpr std::size_t kSize = 32;
    explicit KeyBatch(const KeyIndex& index) : index_(index) { entries_.reserve(kSize); }
    // Adds a key: `append(std::string&)` appends its bytes.
    template <class Append>
    void add(Append&& append) {
        const std::size_t start = keys_.size();
        append(keys_);
        const std::uint64_t h = KeyIndex::hashOf(std::string_view(keys_).substr(start));
        index_.prefetch(h);
        entries_.push_back(Entry{start, keys_.size() - start, h});
    }
    bool full() const { return entries_.size() == kSize; }
    std::size_t size() const { return entries_.size(); }
    std::string_view key(std::size_t i) const {
        return std::string_view(keys_).substr(entries_[i].offset, entries_[i].length);
    }
    std::uint64_t hash(std::size_t i) const { return entries_[i].hash; }
    void prefetchKeys() const {
        for (const Entry& e : entries_) index_.prefetchKey(e.hash);
    }
    void clear() {
        keys_.clear();
        entries_.clear();
    }

  private:
    struct Entry {
        std::size_t offset, length;
        std::uint64_t hash;
    };
    const KeyIndex& index_;
    std::string keys_;
    std::vector<Entry> entries_;
};

}  // namespace qx::db
