#pragma once

// An enumeration whose every case has a raw value: the text it is stored,
// read and logged under. A type derives from RawValueEnum<Self, Case> with
// Case a plain enum declared just before it, inherits the constructor, and
// lists its cases with their texts, in case order, as `rawValues`:
//
//     enum class SideCase : std::uint8_t { left, right };
//     class Side : public RawValueEnum<Side, SideCase> {
//       public:
//         using RawValueEnum::RawValueEnum;
//         using enum SideCase;
//         static constexpr auto rawValues = rawValueTable<SideCase>({{left, "left"}, {right, "right"}});
//     };
//
// It then has the conversions to and from Case, `allCases`, `fromRawValue`,
// `rawValue`, printing and std::hash, all read from that one table.

#include <array>
#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

namespace pellucor {

template <typename Case>
struct RawValueCase {
    Case value;
    std::string_view rawValue;
};

template <typename Case, std::size_t count>
constexpr std::array<RawValueCase<Case>, count> rawValueTable(const RawValueCase<Case> (&rows)[count]) {
    return std::to_array(rows);
}

template <typename Self, typename Case>
class RawValueEnum {
  public:
    using Value = Case;

    constexpr RawValueEnum(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }
    constexpr Value value() const { return value_; }
    constexpr int ordinal() const { return static_cast<int>(value_); }

    // Every case, in declaration order.
    static const auto& allCases() {
        static_assert(wellFormed(), "rawValues must list every case once, in order, under distinct texts");
        static constexpr auto cases = []<std::size_t... index>(std::index_sequence<index...>) {
            return std::array<Self, sizeof...(index)>{Self(static_cast<Value>(index))...};
        }
        (std::make_index_sequence<std::tuple_size_v<decltype(Self::rawValues)>>{});
        return cases;
    }

    static std::optional<Self> fromRawValue(std::string_view text) {
        static_assert(wellFormed(), "rawValues must list every case once, in order, under distinct texts");
        for (const RawValueCase<Case>& row : Self::rawValues) {
            if (row.rawValue == text) return Self(row.value);
        }
        return std::nullopt;
    }

    constexpr std::string_view rawValue() const {
        static_assert(wellFormed(), "rawValues must list every case once, in order, under distinct texts");
        return Self::rawValues[static_cast<std::size_t>(value_)].rawValue;
    }

    friend std::ostream& operator<<(std::ostream& os, Self value) { return os << value.rawValue(); }

  private:
    // Every case once, in declaration order, each under a text of its own.
    static constexpr bool wellFormed() {
        const auto& rows = Self::rawValues;
        for (std::size_t index = 0; index < rows.size(); ++index) {
            if (static_cast<std::size_t>(rows[index].value) != index || rows[index].rawValue.empty()) return false;
            for (std::size_t other = 0; other < index; ++other) {
                if (rows[other].rawValue == rows[index].rawValue) return false;
            }
        }
        return true;
    }

    Value value_;
};

template <typename T>
concept RawValueEnumeration = requires {
    typename T::Value;
}
&&std::derived_from<T, RawValueEnum<T, typename T::Value>>;

}  // namespace pellucor

// Hashes the raw value, as equal raw values are the same case.
template <pellucor::RawValueEnumeration T>
struct std::hash<T> {
    std::size_t operator()(T value) const noexcept { return std::hash<std::string_view>{}(value.rawValue()); }
};
