#pragma once

// The settings pages' chooser of one value out of a few: equal segments on a
// raised module with an accent pill under the chosen one. An option can be
// shown but not chosen, with its reason as tooltip and hint. The control
// never changes the selection itself: it reports choices through `choose`.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/house.h"
#include "kit/ui/house_segmented.h"
#include "platform/ui/state.h"
#include "platform/ui/view.h"

namespace pellucor {

template <typename Value>
struct MosaqSegment {
    Value value;
    std::string title;
    std::optional<std::string> symbol;
    std::optional<std::string> unavailable;

    const Value& id() const { return value; }
};

namespace segmented_chooser {

// Corner radius of a segment and the pill; the module's is 4 more.
double radius(double height, bool stacked);

struct SegmentLook {
    const std::optional<std::string>& symbol;
    const std::string& title;
    bool selected;
    bool available;
    bool hovered;
    double height;
    bool stacked;
};
platform::ui::View segmentLabel(const SegmentLook& look);
// The row of segments on its module, with the pill under `selectedIndex`.
platform::ui::View chooserFrame(platform::ui::View row, int count, int selectedIndex, double height, bool stacked);

}  // namespace segmented_chooser

// `Value` is compared by equality and keyed by its text form.
template <typename Value>
struct MosaqSegmented {
    Value selection;
    std::vector<MosaqSegment<Value>> options;
    double height = 30;
    bool stacked = false;
    std::function<void(const Value&)> choose;
    platform::ui::State<std::optional<Value>> hovered{std::nullopt};

    // The first option holding the selection; 0 when none does.
    int selectedIndex() const {
        for (std::size_t i = 0; i < options.size(); ++i)
            if (options[i].value == selection) return static_cast<int>(i);
        return 0;
    }

    platform::ui::View body() const;

  private:
    platform::ui::View segment(const MosaqSegment<Value>& option) const;
};

template <typename Value>
platform::ui::View MosaqSegmented<Value>::segment(const MosaqSegment<Value>& option) const {
    using namespace platform::ui;
    bool selected = option.value == selection;
    bool available = !option.unavailable;
    auto report = choose;
    Value value = option.value;
    View label = segmented_chooser::segmentLabel(
        {option.symbol, option.title, selected, available, *hovered == value, height, stacked});
    return Button(label,
                  [report, value, available] {
                      if (!available || !report) return;
                      withAnimation(PellucorMotion::standard(), [&] { report(value); });
                  })
        .buttonStyle(PlainButtonStyle())
        .onHover(segmented::trackHover(hovered, value))
        .accessibilityLabel(option.title)
        .accessibilityHint(option.unavailable ? *option.unavailable : std::string())
        .accessibilityAddTraits(selected ? AccessibilityTrait::selected : AccessibilityTrait::none)
        .help(option.unavailable ? *option.unavailable : option.title);
}

template <typename Value>
platform::ui::View MosaqSegmented<Value>::body() const {
    using namespace platform::ui;
    View row =
        HStack(VerticalAlignment::center, 4,
               {ForEach(
                   options, [](const MosaqSegment<Value>& o) { return platform::ui::detail::keyString(o.value); },
                   [this](const MosaqSegment<Value>& o) { return segment(o); })});
    return segmented_chooser::chooserFrame(row, static_cast<int>(options.size()), selectedIndex(), height, stacked)
        .animation(PellucorMotion::quick(), *hovered);
}

}  // namespace pellucor
