#pragma once

// The strip that Todo mode keeps for one chosen application along one side
// of its screen.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "layout/raw_value_enum.h"

namespace pellucor {

struct TodoStrip {
    enum class SideCase : std::uint8_t { left, right };

    class Side : public RawValueEnum<Side, SideCase> {
      public:
        using RawValueEnum::RawValueEnum;
        using enum SideCase;
        static constexpr auto rawValues = rawValueTable<SideCase>({{left, "left"}, {right, "right"}});
        static constexpr std::size_t count = rawValues.size();

        std::string_view id() const { return rawValue(); }
        std::string_view title() const;
    };

    struct WidthRange {
        double lowerBound;
        double upperBound;
    };

    static constexpr double standardWidth = 400;
    // Bounds for a width chosen in points.
    static constexpr WidthRange widthRange{240, 900};
    static const TodoStrip standard;

    Side side = Side::right;
    // 0 < width <= 1 is a fraction of the visible width, anything else points.
    double width = standardWidth;

    // The strip's width in whole points on a screen whose visible frame is
    // `visibleWidth` wide; never more than half of it, never negative.
    double points(double visibleWidth) const;

    // Reading never throws: a value that does not read gives nothing.
    static std::optional<TodoStrip> fromJson(const nlohmann::json& j);

    friend bool operator==(const TodoStrip&, const TodoStrip&) = default;
};

inline constexpr TodoStrip TodoStrip::standard{TodoStrip::Side::right, TodoStrip::standardWidth};

}  // namespace pellucor

template <>
struct nlohmann::adl_serializer<pellucor::TodoStrip::Side> {
    static pellucor::TodoStrip::Side from_json(const nlohmann::json& j);
    static void to_json(nlohmann::json& j, pellucor::TodoStrip::Side side);
};

// {"side": "right", "width": 400}; both keys are required. Throws for
// nlohmann to fail the document; read through TodoStrip::fromJson.
template <>
struct nlohmann::adl_serializer<pellucor::TodoStrip> {
    static pellucor::TodoStrip from_json(const nlohmann::json& j);
    static void to_json(nlohmann::json& j, const pellucor::TodoStrip& strip);
};

template <>
struct std::hash<pellucor::TodoStrip> {
    std::size_t operator()(const pellucor::TodoStrip& strip) const noexcept;
};
