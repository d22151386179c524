#pragma once

// Values handed down the view tree: a view reads those of its place, and a
// modifier changes them for everything inside it.

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/ui/animation.h"
#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/text_measurer.h"

namespace pellucor::platform::ui {

// A key of the environment defined outside the layer, with its default value:
//   inline const EnvironmentKey<double> moduleStackSpacing{"moduleStackSpacing", 0};
template <typename T>
struct EnvironmentKey {
    std::string name;
    T defaultValue;
};

// The layer's own values; `EnvironmentValues` adds those keyed from outside.
struct EnvironmentFields {
    bool isEnabled = true;
    Appearance appearance = Appearance::aqua();
    bool reduceMotion = false;
    Font font = Font::body();
    std::optional<ShapeStyle> foregroundStyle;
    std::optional<Color> tint;
    double tracking = 0;
    double lineSpacing = 0;
    std::optional<int> lineLimit;
    double minimumScaleFactor = 1;
    TextAlignment multilineTextAlignment = TextAlignment::leading;
    TruncationMode truncationMode = TruncationMode::tail;
    bool textSelectionEnabled = false;
    bool labelsHidden = false;
    // Margins of scroll views inside (top, leading, bottom, trailing).
    struct Insets {
        double top = 0, leading = 0, bottom = 0, trailing = 0;
    };
    Insets scrollContentMargins;
    Insets scrollIndicatorMargins;
    bool scrollClipDisabled = false;
    bool scrollBouncesOnlyWhenLarger = false;
    std::function<void()> onSubmit;
    std::function<void()> onCancel;

    ColorScheme colorScheme() const { return appearance.isDark() ? ColorScheme::dark : ColorScheme::light; }
    void setColorScheme(ColorScheme scheme) {
        appearance = scheme == ColorScheme::dark ? Appearance::darkAqua() : Appearance::aqua();
    }
};

struct EnvironmentValues : EnvironmentFields {
    template <typename T>
    T get(const EnvironmentKey<T>& key) const {
        auto it = custom.find(key.name);
        if (it == custom.end()) return key.defaultValue;
        if (auto value = std::any_cast<T>(&it->second)) return *value;
        return key.defaultValue;
    }
    template <typename T>
    void set(const EnvironmentKey<T>& key, T value) {
        // A value of the same type is assigned in place: its holder stays.
        auto& slot = custom[key.name];
        if (auto held = std::any_cast<T>(&slot))
            *held = std::move(value);
        else
            slot = std::move(value);
    }

    std::map<std::string, std::any> custom;
};

// The environment of the view whose body is being evaluated (the host's
// defaults outside an evaluation).
const EnvironmentValues& environment();

}  // namespace pellucor::platform::ui
