/*
 * Starts a save of one screen's windows and shows its outcome. The body picks a button or a menu
 * by the number of displays, and both lead to save, which disables the control until the
 * controller calls back. The callback then either selects the new layout through the router or
 * shows a message that a timer clears.
 */
#include "app/settings/pages/save_layout_button.h"

#include "app/components/mosaq_pill_style.h"
#include "kit/ui/house.h"
#include "platform/foundation/run_loop.h"

namespace pellucor {

using namespace platform::ui;

void SaveLayoutButton::save(std::optional<std::string> displayUUID) const {
    // A copy keeps the view's state after the page is evaluated again.
    auto self = *this;
    // Each save takes the next number, and its timer clears the message only while that number is
    // current. If save 1 finds nothing at 0 s and save 2 finds nothing at 2 s, the first timer
    // fires at 3 s, sees generation 2 and does nothing; the second clears the message at 5 s.
    const int mine = *generation + 1;
    generation.set(mine);
    saving.set(true);
    // Takes down a message left by an earlier save, so it can't be read as the result of this one.
    nothing.set(false);
    controller->saveNewLayout(std::nullopt, std::move(displayUUID), [self, mine](std::optional<SavedLayout> layout) {
        self.saving.set(false);
        if (!layout) {
            self.nothing.set(true);
            platform::RunLoop::main().after(messageSeconds, [self, mine] {
                if (*self.generation == mine) self.nothing.set(false);
            });
            return;
        }
        std::string id = layout->id;
        auto router = self.router;
        withAnimation(PellucorMotion::standard(), [router, id] { router->setLayout(id); });
    });
}

View SaveLayoutButton::body() const {
    const MosaqState& state = observe(controller->state());
    auto self = *this;
    View label = Label("Save Layout", "plus");
    View control;
    if (state.displays.size() < 2) {
        // With no display known this stays empty, and the save goes to the controller without a
        // named screen.
        std::optional<std::string> only;
        if (!state.displays.empty()) only = state.displays.front().uuid;
        control = Button(label, [self, only] { self.save(only); });
    } else {
        std::vector<MenuItem> entries;
        for (const MosaqDisplay& display : state.displays) {
            // The identifier is copied because the menu action can run after this loop's display
            // reference has gone.
            std::string uuid = display.uuid;
            entries.push_back(MenuItem::button(display.name, [self, uuid] { self.save(uuid); }));
        }
        control = Menu(label, {MenuItem::section("Save the windows on", std::move(entries))});
    }
    control = control.buttonStyle(mosaqPillStyle({.prominent = prominent}))
                  .fixedSize()
                  .help("Saves where every window on the screen is now")
                  .disabled(*saving || !state.mayAct());
    return HStack(VerticalAlignment::center, 10,
                  {control, *nothing ? Text("No windows on that screen to save")
                                           .font(Font::system(12))
                                           .foregroundStyle(House::inkSecondary())
                                           .transition(Transition::opacity())
                                     : EmptyView()})
        .animation(PellucorMotion::standard(), *nothing);
}

}  // namespace pellucor
