#pragma once

// Small controls the settings pages, the menu-bar panel and the welcome flow
// share: `SettingModule`, a card with a round symbol tile, a title, an
// optional detail and value, and any control underneath; `PointsSlider`, the
// kit's slider between two symbols for a length in whole points; and
// `KeyCaps`, a row of key caps spelling out a shortcut.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/view.h"

namespace pellucor {

struct SettingModule {
    std::string symbol;
    std::string title;
    std::optional<std::string> detail;
    std::optional<std::string> value;
    platform::ui::View control;

    platform::ui::View body() const;
};

struct PointsSlider {
    std::string title;
    double value = 0;
    double lower = 0;
    double upper = 1;
    std::string low;
    std::string high;
    std::function<void(double)> set;

    // The whole point a dragged value reports: halves away from zero.
    static double wholePoints(double value);
    platform::ui::View body() const;
};

struct KeyCaps {
    std::vector<std::string> keys;
    double size = 11;

    platform::ui::View body() const;
};

// One line for assistive technology: the keys with single spaces between.
std::string spokenKeys(const std::vector<std::string>& keys);

}  // namespace pellucor
