#pragma once

// The kit's pieces for the steps of a welcome flow inside its welcome
// window: the welcome surface and body text, a step title, step dots and the
// step footer, the welcome button style, feature rows and choice cards with
// their check mark. One look throughout: the House palette and glass,
// continuous rounded shapes, small system fonts, quick springs on hover and
// selection. Values rebuilt on every change; their only state is hover.

#include <functional>
#include <optional>
#include <string>

#include "kit/ui/house_glass.h"
#include "platform/ui/state.h"

namespace pellucor {

// The glass surface a welcome's content stands on, radius 26.
struct HouseWelcomeSurface {
    View content;
    View body() const;
};
View welcomeSurface(const View& view);
// Body text: 13 pt, line spacing 3, secondary ink, wrapping to the offered width.
View welcomeBody(const View& text);

struct HouseStepTitle {
    std::string text;
    View body() const;
};

// One capsule per step, the current one wide and in the accent. `count` must
// not be negative; an `index` outside the steps leaves every dot small.
struct HouseStepDots {
    int count = 0;
    int index = 0;
    View body() const;
};

struct HouseStepFooter {
    int count = 0;
    int index = 0;
    View buttons;
    View body() const;
};

struct HouseWelcomeButtonStyle : platform::ui::ButtonStyle {
    static constexpr double defaultMinWidth = 64;

    bool prominent = false;
    std::optional<double> minWidth;

    HouseWelcomeButtonStyle(bool prominent, std::optional<double> minWidth)
        : prominent(prominent), minWidth(minWidth) {}
    static std::shared_ptr<const HouseWelcomeButtonStyle> withDefaultWidth(bool prominent);

    View makeBody(const platform::ui::ButtonStyleConfiguration& configuration) const override;

    struct WelcomeButtonBody {
        platform::ui::ButtonStyleConfiguration configuration;
        bool prominent = false;
        std::optional<double> minWidth;
        platform::ui::State<bool> hovering{false};
        View body() const;
    };
};

struct HouseFeatureSymbol {
    std::string name;
    View body() const;
};

struct HouseFeatureRow {
    Color color;
    std::string title;
    std::string detail;
    View tile;

    HouseFeatureRow(Color color, std::string title, std::string detail, View tile)
        : color(std::move(color)), title(std::move(title)), detail(std::move(detail)), tile(std::move(tile)) {}
    // The tile a `HouseFeatureSymbol` of that name.
    HouseFeatureRow(Color color, std::string title, std::string detail, std::string symbol)
        : HouseFeatureRow(std::move(color), std::move(title), std::move(detail),
                          HouseFeatureSymbol{std::move(symbol)}) {}
    View body() const;
};

struct HouseCheckMark {
    bool selected = false;
    View body() const;
};

struct HouseChoiceCard {
    std::string symbol;
    std::string title;
    std::string detail;
    bool selected = false;
    std::function<void()> choose;
    View accessory = platform::ui::EmptyView();
    platform::ui::State<bool> hovering{false};
    View body() const;
};

}  // namespace pellucor
