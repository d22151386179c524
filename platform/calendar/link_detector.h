#pragma once

// Finds links in free text, as the platform's link data detector does: URLs
// with a scheme ("https://…", "zoommtg://…", "mailto:…"), and "www." hosts,
// which become http links. Each match has its byte range in the text and,
// when the matched text makes one, its URL. Text of any size is scanned in
// one pass; matches come in the order they occur.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/calendar/url.h"

namespace pellucor::platform {

struct LinkMatch {
    size_t begin = 0;
    size_t length = 0;
    std::optional<Url> url;
};

class LinkDetector {
  public:
    std::vector<LinkMatch> matches(std::string_view text) const;
};

}  // namespace pellucor::platform
