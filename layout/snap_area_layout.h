#pragma once

// The eight edge and corner areas a dragged window can snap at, and what each
// one does per screen orientation: a fixed action, a compound area that picks
// an action from where the pointer is along the edge, or nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "layout/raw_value_enum.h"
#include "layout/stored_json.h"
#include "layout/window_action.h"

namespace pellucor {

enum class SnapDirectionalCase : std::uint8_t { topLeft, top, topRight, left, right, bottomLeft, bottom, bottomRight };

class SnapDirectional : public RawValueEnum<SnapDirectional, SnapDirectionalCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum SnapDirectionalCase;
    static constexpr auto rawValues = rawValueTable<SnapDirectionalCase>({
        {topLeft, "topLeft"},
        {top, "top"},
        {topRight, "topRight"},
        {left, "left"},
        {right, "right"},
        {bottomLeft, "bottomLeft"},
        {bottom, "bottom"},
        {bottomRight, "bottomRight"},
    });
    static constexpr std::size_t count = rawValues.size();

    std::string_view id() const { return rawValue(); }
    std::string_view title() const;
    bool isCorner() const;
};

enum class ScreenOrientationCase : std::uint8_t { landscape, portrait };

class ScreenOrientation : public RawValueEnum<ScreenOrientation, ScreenOrientationCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum ScreenOrientationCase;
    static constexpr auto rawValues =
        rawValueTable<ScreenOrientationCase>({{landscape, "landscape"}, {portrait, "portrait"}});

    std::string_view id() const { return rawValue(); }
    std::string_view title() const;
};

enum class CompoundSnapAreaCase : std::uint8_t {
    leftTopBottomHalf,
    rightTopBottomHalf,
    thirds,
    portraitThirdsSide,
    halves,
    topSixths,
    bottomSixths,
    fourths,
    portraitTopBottomHalves,
};

class CompoundSnapArea : public RawValueEnum<CompoundSnapArea, CompoundSnapAreaCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum CompoundSnapAreaCase;
    static constexpr auto rawValues = rawValueTable<CompoundSnapAreaCase>({
        {leftTopBottomHalf, "leftTopBottomHalf"},
        {rightTopBottomHalf, "rightTopBottomHalf"},
        {thirds, "thirds"},
        {portraitThirdsSide, "portraitThirdsSide"},
        {halves, "halves"},
        {topSixths, "topSixths"},
        {bottomSixths, "bottomSixths"},
        {fourths, "fourths"},
        {portraitTopBottomHalves, "portraitTopBottomHalves"},
    });
    static constexpr std::size_t count = rawValues.size();

    std::string_view id() const { return rawValue(); }
    // The name in lists ("Halves near corners").
    std::string_view shortTitle() const;
    // The one-line detail ("Left half, top or bottom half near the corners").
    std::string_view title() const;
    // The places it can produce, for drawing; which one a pointer position
    // yields is the hit test's business.
    const std::vector<WindowAction>& actions() const;
    const std::vector<SnapDirectional>& directionals() const;
    const std::vector<ScreenOrientation>& orientations() const;
};

class SnapAreaChoice {
  public:
    enum class Kind : std::uint8_t { action, compound, none };

    // Nothing.
    SnapAreaChoice() : SnapAreaChoice(Kind::none, 0) {}

    static SnapAreaChoice ofAction(WindowAction action) { return SnapAreaChoice(Kind::action, action.ordinal()); }
    static SnapAreaChoice ofCompound(CompoundSnapArea area) {
        return SnapAreaChoice(Kind::compound, static_cast<int>(area.value()));
    }
    static SnapAreaChoice none() { return SnapAreaChoice(Kind::none, 0); }

    // "none", "action:<raw value>" or "compound:<raw value>"; exact and case-sensitive.
    static std::optional<SnapAreaChoice> fromStorageValue(std::string_view text);
    // What the settings offer for an area: nothing, the compound areas offered
    // there, then every action a drag can snap to.
    static std::vector<SnapAreaChoice> options(SnapDirectional directional, ScreenOrientation orientation);

    Kind kind() const { return kind_; }
    std::optional<WindowAction> action() const;
    std::optional<CompoundSnapArea> compound() const;
    std::string_view title() const;
    std::string storageValue() const;

    friend bool operator==(const SnapAreaChoice&, const SnapAreaChoice&) = default;

    // A single stored choice that does not parse; readJson stops it.
    class DecodingError : public StoredJsonError {
      public:
        using StoredJsonError::StoredJsonError;
    };

  private:
    SnapAreaChoice(Kind kind, int value) : kind_(kind), value_(value) {}
    Kind kind_;
    int value_;
};

struct SnapAreaLayout {
    // A directional without an entry does nothing.
    std::map<SnapDirectional, SnapAreaChoice> areas;

    SnapAreaChoice choice(SnapDirectional directional) const;
    SnapAreaChoice operator[](SnapDirectional directional) const { return choice(directional); }
    // Storing `none` keeps an explicit entry.
    void setChoice(SnapDirectional directional, SnapAreaChoice choice);

    // The built-in defaults, built once.
    static const SnapAreaLayout& landscape();
    static const SnapAreaLayout& portrait();
    static const SnapAreaLayout& standard(ScreenOrientation orientation);

    // An object from directional raw values to choice texts. Reading fails
    // unless every member value is a string; members that do not parse are
    // dropped.
    static std::optional<SnapAreaLayout> fromJson(const nlohmann::json& j);
    nlohmann::json toJson() const;

    friend bool operator==(const SnapAreaLayout&, const SnapAreaLayout&) = default;
};

// A choice is a JSON string; one that does not parse throws
// SnapAreaChoice::DecodingError ("Unknown snap area " and the text), so read
// it through readJson.
void to_json(nlohmann::json& j, const SnapAreaChoice& choice);
void from_json(const nlohmann::json& j, SnapAreaChoice& choice);
void to_json(nlohmann::json& j, SnapDirectional directional);
void from_json(const nlohmann::json& j, SnapDirectional& directional);
void to_json(nlohmann::json& j, ScreenOrientation orientation);
void from_json(const nlohmann::json& j, ScreenOrientation& orientation);
void to_json(nlohmann::json& j, CompoundSnapArea area);
void from_json(const nlohmann::json& j, CompoundSnapArea& area);

}  // namespace pellucor

template <>
struct std::hash<pellucor::SnapAreaChoice> {
    std::size_t operator()(const pellucor::SnapAreaChoice& choice) const noexcept;
};
template <>
struct std::hash<pellucor::SnapAreaLayout> {
    std::size_t operator()(const pellucor::SnapAreaLayout& layout) const noexcept;
};
