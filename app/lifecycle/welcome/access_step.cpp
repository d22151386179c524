/*
 * Draws the welcome page that asks for the Accessibility permission. One observed flag from the
 * welcome model decides everything that changes: the row's button or tick, the title, the status
 * line and the label of the button at the bottom. The page does not set that flag itself; its
 * button asks the model to open the system settings, and the page redraws once the model publishes
 * the grant.
 */
#include "app/lifecycle/welcome/access_step.h"

#include "app/components/mosaq_app_icon.h"
#include "app/lifecycle/mosaq_welcome.h"
#include "app/lifecycle/welcome/mosaq_welcome_components.h"
#include "app/lifecycle/welcome/mosaq_welcome_palette.h"
#include "app/lifecycle/welcome/mosaq_welcome_root.h"
#include "kit/ui/house.h"
#include "platform/desktop/operating_system.h"
#include "platform/ui/state.h"

namespace pellucor {

using namespace platform::ui;
using Palette = MosaqWelcomePalette;

namespace {

// The fill is a local static, built on the first call and shared by later ones.
View paneRow() {
    static const Color rowFill = House::dynamic(Color::hex(0xF6F6F8), Color::white().opacity(0.06));
    return HStack(VerticalAlignment::center, 8,
                  {
                      ImageView(Image::systemName("accessibility"))
                          .font(Font::system(11, Font::Weight::semibold))
                          .foregroundStyle(Color::white())
                          .frame(20, 20)
                          .background(fill(RoundedRectangle(5), WelcomeStepColors::blue())),
                      Text("Privacy & Security › " + AccessStep::paneName())
                          .font(Font::system(13, Font::Weight::semibold))
                          .lineLimit(1)
                          .minimumScaleFactor(0.8),
                      Spacer(),
                  })
        .padding(Edges::horizontal(), 14)
        .frame(std::nullopt, 40)
        .background(ColorView(rowFill))
        .overlay(fill(Shape::rectangle(), Palette::separator()).frame(std::nullopt, 0.5), Alignment::bottom());
}

// The button leads to the settings and changes nothing here; the tick appears when the page is
// rebuilt with allowed set.
View appRow(bool allowed) {
    View trailing = allowed ? ImageView(Image::systemName("checkmark.circle.fill"))
                                  .font(Font::system(22))
                                  .foregroundStyle(Palette::green())
                                  .transition(Transition::opacity().combined(Transition::scale(0.6)))
                                  .accessibilityLabel("Allowed")
                            : Button("Allow…", [] { MosaqWelcome::shared().openAccessibilitySettings(); })
                                  .buttonStyle(mosaqWelcomeButtonStyle(MosaqWelcomeButtonStyle::Kind::primary))
                                  .transition(Transition::opacity());
    // The id differs between the two states, so the line counts as a different view and fades over
    // instead of changing its letters in place. The trailing control gets its own pair of ids for
    // the same reason.
    View second = Text(allowed ? "Switched on" : "Moves and sizes your windows")
                      .font(Font::system(11.5))
                      .foregroundStyle(Palette::inkBody())
                      .id(allowed ? "switched on" : "moves")
                      .transition(Transition::opacity());
    View row = HStack(VerticalAlignment::center, 10,
                      {
                          MosaqMarkTile{26},
                          VStack(HorizontalAlignment::leading, 1,
                                 {Text("Pellucor Mosaq").font(Font::system(13, Font::Weight::semibold)), second}),
                          Spacer(),
                          trailing.id(allowed ? "allowed" : "allow"),
                      })
                   .padding(Edges::horizontal(), 14)
                   .frame(std::nullopt, 56);
    // The accent tint marks the row as still needing action and goes away once access is granted.
    return allowed ? row : row.background(ColorView(Palette::accent().opacity(0.06)));
}

}  // namespace

// Version 26 gives "Accessibility" and version 27 the longer name. The row keeps the name on one
// line and may shrink it to 0.8, from 13 to 10.4 points, to make the longer one fit.
std::string AccessStep::paneName() {
    return platform::OperatingSystem::version().majorVersion < 27 ? "Accessibility" : "Device Control and Data Access";
}

View AccessStep::body() const {
    // Read once and passed down, so every part of the page switches in the same redraw. Observing
    // it here is what makes the body run again when it changes.
    const bool allowed = observe(MosaqWelcome::shared().accessibilityAllowedPublisher());
    Shape card = RoundedRectangle(14);
    // The rows have square backgrounds, so the card is clipped to round their corners. The clip
    // also cuts the shadow the white card draws for itself, which is why the shadow is put on
    // again outside the clip. Both rows stretch to the card's width and stack without a gap, 40 +
    // 56 = 96 high.
    View picture =
        withWelcomeShadow(View(MosaqWelcomeWhiteCard{420, 14,
                                                     VStack(HorizontalAlignment::center, 0,
                                                            {paneRow().frame(Frame().maxWidth(infinity)),
                                                             appRow(allowed).frame(Frame().maxWidth(infinity))})})
                              .clipShape(card));
    // Both arms are made into a View because the conditional needs a single type.
    View status =
        allowed
            ? View(MosaqWelcomeStatus{"Allowed", true}).padding(Edges::top(), 16)
            : View(MosaqWelcomeStatus{"It never sees what’s in your windows, and needs no screen recording.", false});
    View content = VStack(HorizontalAlignment::center, 0,
                          {
                              picture,
                              View(MosaqWelcomeTitle{allowed ? "Pellucor Mosaq is allowed" : "Allow Pellucor Mosaq"})
                                  .padding(Edges::top(), 22),
                              MosaqWelcomeText{"macOS asks before an app can move other apps’ windows. Pellucor Mosaq "
                                               "uses it to move and size your windows, nothing more.",
                                               420},
                              status,
                          });
    // The button is present in both states and just its label differs, "Later" until access is
    // granted. The animation is tied to allowed, so other redraws do not trigger it.
    return View(WelcomePage{560, 460, true, content, ContinueButton{allowed ? "Continue" : "Later"}})
        .animation(PellucorMotion::standard(), allowed);
}

}  // namespace pellucor
