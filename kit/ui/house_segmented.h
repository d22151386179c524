#pragma once

// The kit's segmented control: equal segments on a raised module with an
// accent pill that slides under the selected one. A press changes the
// selection at once; the pill follows on a spring. It can report the option
// under the pointer so that a page can explain it before it is chosen.
// `SegmentPill` sizes and places any pill under the right segment.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/house_glass.h"

namespace pellucor {

struct SegmentPill {
    int count = 1;
    int index = 0;
    double spacing = 4;
    View pill;

    // Where the pill lies in a row of `area`: one segment wide (never less
    // than nothing), moved along by whole segments and gaps.
    static Rect frameIn(Size area, int count, int index, double spacing);
    View body() const;
};

// `Value` is compared by equality and keyed by its text form (strings,
// numbers and enumerations).
template <typename Value>
struct HouseSegmented {
    struct Option {
        Value value;
        std::string title;
        std::optional<std::string> symbol;
    };

    platform::ui::Binding<Value> selection;
    std::vector<Option> options;
    double height = 34;
    std::function<void(const std::optional<Value>&)> onHoverChange;
    platform::ui::State<std::optional<Value>> hovered{std::nullopt};

    int selectedIndex() const {
        Value current = selection.get();
        for (std::size_t i = 0; i < options.size(); ++i)
            if (options[i].value == current) return static_cast<int>(i);
        return 0;
    }

    View body() const;

  private:
    View segment(const Option& option) const;
};

namespace segmented {
// The hover of one segment among several: entering takes the hover, leaving
// gives it up only while it is still this segment's.
template <typename Value>
std::function<void(bool)> trackHover(const platform::ui::State<std::optional<Value>>& hovered, Value value) {
    return [hovered, value](bool inside) {
        if (inside) {
            hovered.set(value);
        } else if (*hovered == value) {
            // Left alone when the neighbour's enter came first.
            hovered.set(std::nullopt);
        }
    };
}

View segmentLabel(const std::optional<std::string>& symbol, const std::string& title, bool selected, bool hovering,
                  double height);
View segmentedFrame(View row, int count, int index, double height);
}  // namespace segmented

template <typename Value>
View HouseSegmented<Value>::segment(const Option& option) const {
    using namespace platform::ui;
    bool selected = option.value == selection.get();
    auto binding = selection;
    Value value = option.value;
    return Button(segmented::segmentLabel(option.symbol, option.title, selected, *hovered == value, height),
                  [binding, value] { withAnimation(PellucorMotion::standard(), [&] { binding.set(value); }); })
        .buttonStyle(PlainButtonStyle())
        .onHover(segmented::trackHover(hovered, value))
        .accessibilityAddTraits(selected ? AccessibilityTrait::selected : AccessibilityTrait::none);
}

template <typename Value>
View HouseSegmented<Value>::body() const {
    using namespace platform::ui;
    View row = HStack(VerticalAlignment::center, 4,
                      {ForEach(
                          options, [](const Option& o) { return platform::ui::detail::keyString(o.value); },
                          [this](const Option& o) { return segment(o); })});
    auto report = onHoverChange;
    return segmented::segmentedFrame(row, static_cast<int>(options.size()), selectedIndex(), height)
        .animation(PellucorMotion::quick(), *hovered)
        .onChange(*hovered, std::function<void(const std::optional<Value>&, const std::optional<Value>&)>(
                                [report](const std::optional<Value>&, const std::optional<Value>& now) {
                                    if (report) report(now);
                                }));
}

}  // namespace pellucor
