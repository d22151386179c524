/*
 * Covers the sidebar search: which sections a query lists, what Return does with the result and
 * what is shown when nothing matches. Matching works on a trimmed, case-folded copy of the query,
 * while the router keeps the text as typed.
 */
#include <gtest/gtest.h>

#include "app/settings/settings_search.h"
#include "platform/foundation/virtual_main_loop.h"

namespace pellucor {
namespace {

using Section = MosaqSettingsSection;

TEST(SettingsSearch, ListsTheSectionsWhoseTermsContainTheQuery) {
    const std::vector<Section> all(Section::allCases().begin(), Section::allCases().end());
    struct Case {
        std::string search;
        std::vector<Section> shown;
    };
    // A query of nothing but white space counts as empty and lists every section. Only the ends
    // are trimmed, and U+001F isn't among the trimmed characters, so it stays part of the query
    // and "gaps" is no longer found.
    const std::vector<Case> cases{
        {"", all},
        {" \n\t \r\n", all},
        {"MENU", {Section::general}},
        {"corner", {Section::shortcuts, Section::snapAreas}},
        {"todo", {Section::general, Section::shortcuts}},
        {"pellucor", {Section::general, Section::about}},
        {"  gaps  ", {Section::look}},
        {"\nsnap\n", {Section::snapAreas}},
        // Exactly white space and new lines: no-break and narrow spaces, NEL.
        {"\u00A0gaps\u2007", {Section::look}},
        {"\u202Fgaps\u0085", {Section::look}},
        {"\u001Fgaps", {}},
        {"Open-Source", {Section::about}},
        {"zebra", {}},
        {"keys board", {}},  // a term shorter than the query never matches
    };
    for (const auto& [search, shown] : cases)
        EXPECT_EQ(SettingsSearch::shownSections(search), shown) << search;
}

TEST(SettingsSearch, GeneralTermsFollowTheTopicTitles) {
    const auto terms = sectionSearchTerms(Section::general);
    // The topic titles come first and the extra words follow, so a topic added or removed shifts
    // this count and the index below.
    ASSERT_EQ(terms.size(), 13u);
    EXPECT_EQ(terms.front(), "Pellucor Mosaq");
    EXPECT_EQ(terms[9], "Welcome");
    EXPECT_EQ(terms.back(), "menu bar");
}

TEST(SettingsSearch, FoldsCaseBeyondAscii) {
    // Full case folding turns ß into ss, so both sides become "strasse". Lowering letters one by
    // one would miss this.
    EXPECT_TRUE(SettingsSearch::contains("Straße", "STRASSE"));
    EXPECT_TRUE(SettingsSearch::contains("Größe", "GRÖ"));
    EXPECT_FALSE(SettingsSearch::contains("gaps", "gapsx"));
}

TEST(SettingsSearch, ReturnOpensTheFirstListedSectionAndKeepsTheText) {
    platform::VirtualMainLoop loop;
    auto router = MosaqSettingsRouter::make();
    router->setGeneralTopic(MosaqGeneralTopic::access);
    // Trimmed to "snap", this lists just the snap areas section, so submit() leaves the open
    // access page for that section's list.
    router->setSearch("  snap ");
    SettingsSearch::submit(*router);
    EXPECT_EQ(router->placeID(), "list/snapAreas");
    EXPECT_EQ(router->search(), "  snap ");

    router->setSearch("nothing here");
    // With no section listed there is nothing to open, so the place stays as it was.
    SettingsSearch::submit(*router);
    EXPECT_EQ(router->placeID(), "list/snapAreas");
}

// The first text is quoted as it stands. The second holds a direction override, so it is wrapped
// in U+2068 and U+2069, an isolate that keeps the override from reordering the closing quote.
TEST(SettingsSearch, NoMatchLineShowsTheTextVerbatim) {
    EXPECT_EQ(SettingsSearch::noMatchLine(" %s <b>x</b> "), "No page has \u201C %s <b>x</b> \u201D");
    // A right-to-left override stays inside the quotes.
    EXPECT_EQ(SettingsSearch::noMatchLine("\u202Eabc"), "No page has \u201C\u2068\u202Eabc\u2069\u201D");
}

}  // namespace
}  // namespace pellucor
