#pragma once

// A set of flags over a signed integer raw value. Unknown bits are kept and
// take part in equality, so a value read back from storage survives a round
// trip even when it holds bits this build does not name.

#include <cstdint>
#include <initializer_list>

namespace pellucor {

template <typename Derived, typename Raw = std::int64_t>
class OptionSet {
  public:
    using RawValue = Raw;

    constexpr OptionSet() = default;
    constexpr explicit OptionSet(RawValue raw) : raw_(raw) {}

    static constexpr Derived fromRaw(RawValue raw) {
        Derived d;
        d.raw_ = raw;
        return d;
    }
    // A list of members is their union.
    static constexpr Derived of(std::initializer_list<Derived> members) {
        RawValue raw = 0;
        for (const Derived& m : members)
            raw |= m.raw_;
        return fromRaw(raw);
    }

    constexpr RawValue rawValue() const { return raw_; }
    constexpr bool isEmpty() const { return raw_ == 0; }

    constexpr bool contains(Derived member) const { return (raw_ & member.raw_) == member.raw_; }
    constexpr bool isSubset(Derived other) const { return (raw_ & other.raw_) == raw_; }
    constexpr bool isSuperset(Derived other) const { return other.isSubset(self()); }
    constexpr bool isDisjoint(Derived other) const { return (raw_ & other.raw_) == 0; }

    constexpr Derived unionWith(Derived other) const { return fromRaw(raw_ | other.raw_); }
    constexpr Derived intersection(Derived other) const { return fromRaw(raw_ & other.raw_); }
    constexpr Derived symmetricDifference(Derived other) const { return fromRaw(raw_ ^ other.raw_); }
    constexpr Derived subtracting(Derived other) const { return fromRaw(raw_ & ~other.raw_); }

    constexpr void insert(Derived member) { raw_ |= member.raw_; }
    constexpr void remove(Derived member) { raw_ &= ~member.raw_; }

    friend constexpr Derived operator|(Derived a, Derived b) { return a.unionWith(b); }
    friend constexpr Derived operator&(Derived a, Derived b) { return a.intersection(b); }
    friend constexpr Derived operator^(Derived a, Derived b) { return a.symmetricDifference(b); }
    friend constexpr Derived operator-(Derived a, Derived b) { return a.subtracting(b); }

    friend constexpr bool operator==(const OptionSet& a, const OptionSet& b) { return a.raw_ == b.raw_; }

  private:
    constexpr Derived self() const { return fromRaw(raw_); }
    RawValue raw_ = 0;
};

}  // namespace pellucor
