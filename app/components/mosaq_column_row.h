#pragma once

// One row of a settings list column: a coloured symbol square, a title with
// an optional subtitle, an optional control and a chevron. Only the square
// and the texts choose the row; the control keeps its own clicks. The current
// choice looks like every other row and differs only to assistive technology.

#include <functional>
#include <optional>
#include <string>

#include "platform/ui/state.h"
#include "platform/ui/view.h"

namespace pellucor {

struct MosaqColourSquare {
    std::string symbol;
    platform::ui::Color color;
    double size = 26;
    bool isOn = true;

    platform::ui::View body() const;
};

struct MosaqColumnRow {
    std::string symbol;
    platform::ui::Color color;
    std::string title;
    std::optional<std::string> subtitle;
    bool selected = false;
    bool isOn = true;
    std::function<void()> choose;
    platform::ui::View trailing;
    platform::ui::State<bool> hovering{false};

    platform::ui::View body() const;
};

}  // namespace pellucor
