#pragma once

// The pieces of the kit's settings pages: the selectable row of a list
// column with its symbol well, the well and its symbol, the raised module
// that groups setting rows, the caption above a module, an explanatory note,
// and the glass card that holds an inspector page.

#include <functional>
#include <optional>
#include <string>

#include "kit/ui/house_environment.h"
#include "kit/ui/house_glass.h"

namespace pellucor {

struct ColumnRow {
    std::string title;
    std::optional<std::string> subtitle;
    bool selected = false;
    double height = 44;
    double titleSize = 13.5;
    double inset = 6;
    double gap = 12;
    std::function<void()> choose;
    View well;
    platform::ui::State<bool> hovering{false};

    View body() const;
};

struct RowWell {
    bool selected = false;
    double size = 28;
    bool round = false;
    View content;

    View body() const;
};

struct WellSymbol {
    std::string symbol;
    std::optional<Color> tint;
    bool selected = false;
    double size = 13;

    View body() const;
};

struct RowModule {
    View content;
    View body() const;
};

struct ModuleLabel {
    std::string title;
    std::optional<std::string> note;
    double top = 0;
    View body() const;
};

struct ColumnNote {
    std::string text;
    View body() const;
};

struct InspectorPanel {
    View content;
    View body() const;
};

}  // namespace pellucor
