#pragma once

// Pasteboard types by which applications mark clipboard content as private,
// transient or generated, so a clipboard feature can pass such content by.

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pellucor::kit {

class PasteboardPrivacy {
  public:
    static constexpr std::string_view source = "org.nspasteboard.source";

    static const std::set<std::string, std::less<>>& types();
    // Exact, case-sensitive membership of any of the item's types.
    static bool isPrivate(const std::vector<std::string>& itemTypes);
};

}  // namespace pellucor::kit
