#pragma once

// Where the windows of one display stood at one moment, kept so the user can
// bring them back. All rectangles are in the global screen space, y up.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "layout/key_shortcut.h"
#include "platform/geometry/geometry.h"

namespace pellucor {

// Texts compare by canonical equivalence and rectangles by their standard
// forms, throughout the three records.

struct LayoutDisplay {
    std::string id;
    std::string name;
    Rect frame;
    // The usable frame at capture time.
    Rect area;

    friend bool operator==(const LayoutDisplay& a, const LayoutDisplay& b);
};

struct LayoutWindow {
    std::string bundleID;
    std::string appName;
    std::optional<std::string> title;
    Rect frame;
    // Place among the captured windows of the same application, from 0.
    std::int64_t order = 0;

    friend bool operator==(const LayoutWindow& a, const LayoutWindow& b);
};

struct SavedLayout {
    std::string id;
    std::string name;
    std::optional<KeyShortcut> shortcut;
    LayoutDisplay display;
    std::vector<LayoutWindow> windows;
    bool restoresOnConnect = false;
    // Seconds since 2001-01-01 00:00:00 UTC.
    double savedAt = 0;

    // Distinct bundle identifiers, in order of first occurrence.
    std::vector<std::string> bundleIDs() const;
    // Per distinct bundle identifier, the name its first window carried.
    std::vector<std::string> appNames() const;
    // "Empty layout", "A", "A and B", "A, B and C", "A, B and 3 more".
    static std::string defaultName(const std::vector<std::string>& names);
    // Where the window stands on the display in units of 0 to 1, measured from
    // the top-left corner; zero when there is nothing to draw.
    Rect unitRect(const LayoutWindow& window) const;

    // Reading never throws; a layout with any part unreadable gives nothing.
    static std::optional<SavedLayout> fromJson(const nlohmann::json& j);
    nlohmann::json toJson() const;

    friend bool operator==(const SavedLayout& a, const SavedLayout& b);
};

// The JSON forms. Reading throws nlohmann::json::exception for a missing
// required key or a value of the wrong type, failing the enclosing document;
// outside layout, read through SavedLayout::fromJson.
void to_json(nlohmann::json& j, const LayoutDisplay& display);
void from_json(const nlohmann::json& j, LayoutDisplay& display);
void to_json(nlohmann::json& j, const LayoutWindow& window);
void from_json(const nlohmann::json& j, LayoutWindow& window);
void to_json(nlohmann::json& j, const SavedLayout& layout);
void from_json(const nlohmann::json& j, SavedLayout& layout);

}  // namespace pellucor

template <>
struct std::hash<pellucor::LayoutDisplay> {
    std::size_t operator()(const pellucor::LayoutDisplay& display) const noexcept;
};
template <>
struct std::hash<pellucor::LayoutWindow> {
    std::size_t operator()(const pellucor::LayoutWindow& window) const noexcept;
};
template <>
struct std::hash<pellucor::SavedLayout> {
    std::size_t operator()(const pellucor::SavedLayout& layout) const noexcept;
};
