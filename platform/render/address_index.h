#pragma once

// A map from object addresses to pointers, in one array (open addressing,
// linear probing, deletion by shifting back), so that filling it for a new
// tree of thousands of elements allocates nothing per entry.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pellucor::platform::render {

template <typename Key, typename Value>
class AddressIndex {
  public:
    Value* find(const Key* key) const {
        if (slots_.empty()) return nullptr;
        for (std::size_t i = home(key);; i = (i + 1) & mask()) {
            if (slots_[i].key == key) return slots_[i].value;
            if (!slots_[i].key) return nullptr;
        }
    }
    void set(const Key* key, Value* value) {
        if ((count_ + 1) * 4 > slots_.size() * 3) grow();
        std::size_t i = home(key);
        for (; slots_[i].key && slots_[i].key != key; i = (i + 1) & mask()) {
        }
        if (!slots_[i].key) ++count_;
        slots_[i] = {key, value};
    }
    // Drops the entry of `key` while it still names `value`.
    void erase(const Key* key, const Value* value) {
        if (slots_.empty() || !key) return;
        std::size_t i = home(key);
        for (; slots_[i].key != key; i = (i + 1) & mask())
            if (!slots_[i].key) return;
        if (slots_[i].value != value) return;
        // Entries after the hole that would no longer be found move into it.
        for (std::size_t j = (i + 1) & mask(); slots_[j].key; j = (j + 1) & mask()) {
            const std::size_t h = home(slots_[j].key);
            if (((j - h) & mask()) >= ((j - i) & mask())) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = {};
        --count_;
    }
    void clear() {
        slots_.assign(slots_.size(), {});
        count_ = 0;
    }
    std::size_t size() const { return count_; }

  private:
    struct Slot {
        const Key* key = nullptr;
        Value* value = nullptr;
    };
    std::size_t mask() const { return slots_.size() - 1; }
    std::size_t home(const Key* key) const {
        std::uint64_t h = std::uint64_t(reinterpret_cast<std::uintptr_t>(key)) * 0x9e3779b97f4a7c15ull;
        return std::size_t(h >> 32) & mask();
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, {});
        count_ = 0;
        for (const Slot& s : old)
            if (s.key) set(s.key, s.value);
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

}  // namespace pellucor::platform::render
