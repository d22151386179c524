#pragma once

// Setting rows and the popup pill: one setting on a raised module with an
// optional round symbol tile, a title with an optional subtitle and a control
// at its end; a row whose control is the kit's switch; and a capsule menu
// button that shows the current choice.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/ui/house_environment.h"
#include "kit/ui/house_glass.h"
#include "kit/ui/house_switch.h"

namespace pellucor {

// A setting's texts, taking the width left over: the title (13, semibold)
// and, when there is one, the explanation under it, wrapping as it needs.
View settingTexts(const std::string& title, const std::optional<std::string>& explanation);

struct SettingRow {
    std::optional<std::string> symbol;
    bool symbolOn = false;
    std::string title;
    std::optional<std::string> subtitle;
    std::function<void(bool)> onHoverChange;
    View control;

    View body() const;
};

struct SwitchRow {
    std::optional<std::string> symbol;
    std::string title;
    std::optional<std::string> subtitle;
    platform::ui::Binding<bool> isOn;
    std::function<void(bool)> onHoverChange;

    View body() const;
};

namespace popup {
View pillLabel(const std::string& title, bool hovering);
}

// `Value` is compared by equality; each option's value must be distinct.
template <typename Value>
struct PopupPill {
    platform::ui::Binding<Value> selection;
    std::vector<std::pair<Value, std::string>> options;
    platform::ui::State<bool> hovering{false};

    View body() const {
        using namespace platform::ui;
        Value current = selection.get();
        std::string shown;
        std::vector<MenuItem> items;
        bool matched = false;
        for (const auto& [value, title] : options) {
            bool isCurrent = value == current;
            if (isCurrent && !matched) {
                shown = title;
                matched = true;
            }
            auto binding = selection;
            Value chosen = value;
            items.push_back(MenuItem::button(
                title, [binding, chosen] { withAnimation(PellucorMotion::standard(), [&] { binding.set(chosen); }); },
                isCurrent));
        }
        auto hover = hovering;
        return Menu(popup::pillLabel(shown, *hovering), std::move(items))
            .buttonStyle(PlainButtonStyle())
            .fixedSize()
            .onHover([hover](bool inside) { hover.set(inside); })
            .animation(PellucorMotion::quick(), *hovering);
    }
};

}  // namespace pellucor
