/*
 * Matches search text against section titles and search terms, and builds the line for a search
 * without a match. The router overload, submit and the sidebar all go through one shownSections,
 * so Return picks the first row the sidebar shows.
 */
#include "app/settings/settings_search.h"
#include "platform/foundation/utf8.h"

#include <unicode/unistr.h>

#include "kit/shared/text_rules.h"

namespace pellucor {

namespace {

// Folding can change the length: "Straße" becomes "strasse", so both sides of a comparison must be
// folded.
icu::UnicodeString folded(std::string_view text) {
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.foldCase();
    return unicode;
}

}  // namespace

bool SettingsSearch::contains(std::string_view term, std::string_view query) {
    return folded(term).indexOf(folded(query)) >= 0;
}

std::vector<MosaqSettingsSection> SettingsSearch::shownSections(std::string_view search) {
    const std::string query = kit::trimmedWhitespaceAndNewlines(search);

    std::vector<MosaqSettingsSection> shown;
    for (MosaqSettingsSection section : MosaqSettingsSection::allCases()) {
        // Blank text is settled before any matching, because ICU's indexOf reports an empty string
        // as not found.
        if (query.empty()) {
            shown.push_back(section);
            continue;
        }
        std::vector<std::string> terms{std::string(sectionTitle(section))};
        const auto further = sectionSearchTerms(section);
        terms.insert(terms.end(), further.begin(), further.end());
        for (const auto& term : terms) {
            if (contains(term, query)) {
                shown.push_back(section);
                // One hit is enough; going on would list the section once per matching term.
                break;
            }
        }
    }
    return shown;
}

void SettingsSearch::submit(MosaqSettingsRouter& router) {
    const auto shown = shownSections(router);
    if (!shown.empty()) router.setSection(shown.front());
}

std::string SettingsSearch::noMatchLine(std::string_view search, bool isolated) {
    std::string line = "No page has \u201C";
    line += isolated ? platform::directionIsolated(search) : std::string(search);
    line += "\u201D";
    return line;
}

}  // namespace pellucor
