/*
 * Lays out a search field in a capsule with a glass symbol, a clear button and a focus ring. The
 * text belongs to the caller and is reached through the binding, by the field and the clear button
 * alike; focus is the pill's own state, which the field updates and the ring reads.
 */
#include "kit/ui/search_pill.h"

#include "platform/ui/system_colors.h"
#include "platform/ui/text_field_style.h"

namespace pellucor {

using namespace platform::ui;

View SearchPill::body() const {
    auto binding = text;
    // Read once, so the clear button's presence and the animation keyed on it agree within one
    // pass.
    bool empty = text.get().empty();
    View clear = empty ? EmptyView()
                       : Button(Symbol("xmark.circle.fill").foregroundStyle(House::inkSecondary()),
                                [binding] { binding.set(""); })
                             .buttonStyle(PlainButtonStyle())
                             .transition(Transition::opacity())
                             .accessibilityLabel("Clear the search");
    // The ring's capsule is grown by half its width: it lies wholly outside
    // the pill and touches its edge.
    View ring =
        stroke(Capsule().inset(-1.75), SystemColors::accent().opacity(*focused ? 0.5 : 0), 3.5).allowsHitTesting(false);
    // The ring is in the overlay even without focus, at zero opacity, so a focus change fades it
    // rather than inserting it. It takes no hits, which leaves clicks to the field below.
    return HStack(
               VerticalAlignment::center, 8,
               {Symbol("magnifyingglass")
                    .font(Font::system(12, Font::Weight::semibold))
                    .foregroundStyle(House::inkSecondary()),
                textFieldStylePlain(TextField(prompt, text, prompt).font(Font::system(13)).focused(focused.binding())),
                clear})
        .padding(Edges::horizontal(), 12)
        .frame(std::nullopt, 32)
        .background(HouseModule{Capsule(), false, false, false})
        .overlay(ring)
        .animation(PellucorMotion::quick(), *focused)
        .animation(PellucorMotion::quick(), empty);
}

}  // namespace pellucor
