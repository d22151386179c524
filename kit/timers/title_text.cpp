/*
 * Trims the title first and counts afterwards, so outer white space does not use up the limit.
 */
#include "kit/timers/title_text.h"

#include "kit/shared/text_rules.h"

namespace pellucor::kit {

std::string trimmedTitle(std::string_view title, std::size_t maxCharacters) {
    std::string cut;
    std::size_t count = 0;
    for (const auto& grapheme : graphemes(trimmedWhitespaceAndNewlines(title))) {
        // Tested before appending, so a limit of 0 gives an empty title.
        if (count++ == maxCharacters) break;
        cut += grapheme;
    }
    return cut;
}

}  // namespace pellucor::kit
