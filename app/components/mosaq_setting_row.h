#pragma once

// The rows of the settings pages: a setting on its own card with an optional
// symbol square, a title and subtitle and a control at its end; the switch
// row and its switch; the symbol square that lights while a setting is on;
// the module that groups rows on one card with hairlines between them; the
// heading above a module and the small note under one. Labels and notes read
// the spacing of the stack they stand in and give back what it already adds.
// Each is built with designated initialisers: `MosaqSettingRow{.symbol =
// "lock.shield", .title = "…", .control = …}`; what is left out keeps its
// default.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/state.h"
#include "platform/ui/view.h"

namespace pellucor {

struct MosaqRowModule {
    std::vector<platform::ui::View> content;

    platform::ui::View body() const;
};

struct MosaqModuleLabel {
    std::string title;
    std::optional<std::string> note;
    double top = 0;

    // Paddings in a stack spaced by `stackSpacing`.
    static platform::ui::EdgeInsets padding(double top, double stackSpacing);
    platform::ui::View body() const;
};

struct MosaqNote {
    std::string text;

    static platform::ui::EdgeInsets padding(double stackSpacing);
    platform::ui::View body() const;
};

struct MosaqRowSymbol {
    std::string symbol;
    bool on = false;

    platform::ui::View body() const;
};

struct MosaqSettingRow {
    std::optional<std::string> symbol;
    bool symbolOn = false;
    std::string title;
    std::optional<std::string> subtitle;
    std::function<void(bool)> onHoverChange;
    platform::ui::View control;

    platform::ui::View body() const;
};

struct MosaqSwitch {
    std::string title;
    platform::ui::Binding<bool> isOn;

    platform::ui::View body() const;
};

struct MosaqSwitchRow {
    std::optional<std::string> symbol;
    std::string title;
    std::optional<std::string> subtitle;
    platform::ui::Binding<bool> isOn;
    std::function<void(bool)> onHoverChange;

    platform::ui::View body() const;
};

}  // namespace pellucor
