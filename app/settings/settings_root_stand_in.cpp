/*
 * Turns the router's state into a two-column view. The body picks a router, registers it for
 * observation, asks SettingsSearch which sections its search text lists, and lays out one button
 * per section beside a detail column. A click writes the section back to that same router, which
 * is the only change made here. The detail column gets its heading from placeTitle, which reads
 * the router and relies on entryTitle once an entry is open.
 */
#include "app/settings/settings_root_stand_in.h"

#include "app/settings/settings_search.h"
#include "platform/ui/state.h"

namespace pellucor {

using namespace platform::ui;

namespace {

const Color ink = Color::hex(0x1D1D1F);
const Color inkSecondary = Color::hex(0x636368);
const Color sidebarBackground = Color::hex(0xECECEE);
const Color selection = Color::sRGB(0, 0, 0, 0.08);

// The name comes from a different kind of value in each section: a title, an id or a raw value.
// Layouts and apps may have nothing chosen, and then a fixed phrase fills the gap.
std::string entryTitle(const MosaqSettingsRouter& router) {
    switch (router.section().value()) {
        case MosaqSettingsSection::general:
            return std::string(router.generalTopic().title());
        case MosaqSettingsSection::shortcuts:
            return std::string(router.shortcut().title());
        case MosaqSettingsSection::snapAreas:
            return router.snapTopic().id();
        case MosaqSettingsSection::layouts:
            return router.layout().value_or("No layout");
        case MosaqSettingsSection::apps:
            return router.app().value_or("No app");
        case MosaqSettingsSection::look:
            return std::string(router.lookTopic().rawValue());
        case MosaqSettingsSection::about:
            return std::string(router.aboutTopic().rawValue());
    }
    // Reached only for a value outside the cases above; placeTitle would then end in its
    // separator.
    return {};
}

}  // namespace

std::string SettingsRootStandIn::placeTitle(const MosaqSettingsRouter& router) {
    std::string title(router.section().title());
    if (router.isOpen()) title += " \u203A " + entryTitle(router);
    return title;
}

View SettingsRootStandIn::body() const {
    // The shared router is used only when none was handed in. Everything below reads `observed`,
    // so rows, heading and clicks agree on one router.
    std::shared_ptr<MosaqSettingsRouter> shown = router;
    MosaqSettingsRouter& observed = shown ? *shown : MosaqSettingsRouter::shared();
    observe(observed);

    // The detail column opens with an equal spacer, which keeps the top 44 of both columns free.
    std::vector<View> rows{Spacer().frame(std::nullopt, 44)};
    const auto sections = SettingsSearch::shownSections(observed);
    for (MosaqSettingsSection section : sections) {
        const bool selected = section == observed.section();
        MosaqSettingsRouter* target = &observed;
        rows.push_back(
            Button(HStack(VerticalAlignment::center, 9,
                          {Symbol(std::string(section.symbol()))
                               .font(Font::system(11.5, Font::Weight::semibold))
                               .foregroundStyle(Color::white())
                               .frame(22, 22)
                               .background(fill(RoundedRectangle(6), section.tint())),
                           Text(std::string(section.title()))
                               .font(Font::system(13, selected ? Font::Weight::medium : Font::Weight::regular))
                               .lineLimit(1)
                               .fixedSize(),
                           Spacer(0)})
                       .padding(EdgeInsets{.leading = 8, .trailing = 8})
                       .frame(std::nullopt, 30)
                       .background(fill(RoundedRectangle(8), selected ? selection : Color::clear())),
                   [target, section] { target->setSection(section); })
                .buttonStyle(PlainButtonStyle())
                .id(std::string(section.rawValue())));
    }
    // A blank search lists every section, so an empty list means that the typed text matched
    // nothing.
    if (sections.empty()) {
        rows.push_back(Text(SettingsSearch::noMatchLine(observed.search()))
                           .font(Font::system(12))
                           .foregroundStyle(inkSecondary)
                           .padding(8));
    }
    // Equal minimum and maximum fix the width at 216. At the root's minimum width of 760 the
    // detail column is left with 544.
    View sidebar = VStack(HorizontalAlignment::leading, 0, std::move(rows))
                       .padding(EdgeInsets{.leading = 8, .trailing = 8})
                       .frame(Frame().minWidth(216).maxWidth(216).maxHeight(infinity).alignment(Alignment::top()))
                       .background(sidebarBackground);
    // The place's ID is also the view's identity, so moving to a place with another ID gives the
    // column a new identity.
    View detail = VStack(HorizontalAlignment::leading, 6,
                         {Spacer().frame(std::nullopt, 44),
                          Text(placeTitle(observed)).font(Font::system(20, Font::Weight::bold)).foregroundStyle(ink),
                          Text(observed.placeID()).font(Font::system(12)).foregroundStyle(inkSecondary)})
                      .padding(EdgeInsets{.leading = 24, .trailing = 24})
                      .frame(Frame().maxWidth(infinity).maxHeight(infinity).alignment(Alignment::topLeading()))
                      .id(observed.placeID());
    // These minimums equal the window controller's minimumWidth and minimumHeight; change them
    // together.
    return HStack(VerticalAlignment::top, 0, {sidebar, detail})
        .foregroundStyle(ink)
        .frame(Frame().minWidth(760).minHeight(520).maxWidth(infinity).maxHeight(infinity));
}

}  // namespace pellucor
