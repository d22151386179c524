#pragma once

// Titles typed by users: trimmed of white space and newlines at both ends,
// then cut to a number of user-perceived characters (grapheme clusters),
// so a cut never splits an emoji or an accented letter.

#include <cstddef>
#include <string>
#include <string_view>

namespace pellucor::kit {

std::string trimmedTitle(std::string_view title, std::size_t maxCharacters);

}  // namespace pellucor::kit
