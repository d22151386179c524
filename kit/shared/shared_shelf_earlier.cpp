// The earlier shelves of the sibling applications: a JSON array of entries
// whose bookmark is required, read one element at a time.

#include "kit/shared/shared_shelf.h"

#include "platform/foundation/lenient.h"

#include <filesystem>

namespace pellucor::kit {

namespace {

// The bookmark alone decides whether an element is kept; the other five members may be missing
// without losing it, and the callers below choose their fallbacks.
std::optional<SharedShelf::EarlierEntry> decodeEarlier(const Json& json) {
    auto bookmark = bytesFromJson(member(json, "bookmark"));
    if (!json.is_object() || !bookmark || bookmark->empty()) return std::nullopt;  // an empty bookmark is corrupt
    return SharedShelf::EarlierEntry{uuidFromJson(member(json, "id")),     std::move(*bookmark),
                                     stringFromJson(member(json, "name")), booleanFromJson(member(json, "made")),
                                     dateFromJson(member(json, "added")),  booleanFromJson(member(json, "scoped"))};
}

// Both callers take the id from here, so an entry stored without one gets the same id in the item
// list and in the scoped map, derived from its bookmark bytes.
platform::UUID earlierID(const SharedShelf::EarlierEntry& entry) {
    return entry.id.value_or(SharedShelf::Item::stableID(entry.bookmark));
}

}  // namespace

std::vector<SharedShelf::EarlierEntry> SharedShelf::earlierEntries(std::string_view bytes) {
    auto json = parseSharedJson(bytes);
    // Text that cannot be parsed gives the same empty list as an empty array, so callers cannot
    // tell the two apart.
    if (!json) return {};
    return platform::lenientList<EarlierEntry>(*json, decodeEarlier);
}

std::vector<SharedShelf::Item> SharedShelf::earlierItems(std::string_view bytes, platform::Date now) {
    std::vector<Item> items;
    const auto entries = earlierEntries(bytes);
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        const auto recorded = bookmarkPath(entry.bookmark);
        Item item;
        item.id = earlierID(entry);
        item.name = recorded ? std::filesystem::path(*recorded).filename().string() : entry.name.value_or("");
        // An undated entry is dated by its position, one second back per step: the third (`i` = 2)
        // gets `now - 2`. Undated entries thus keep their order, newest first.
        item.added = entry.added.value_or(now - static_cast<double>(i));
        item.made = entry.made.value_or(false);
        item.bookmark = entry.bookmark;
        item.path = recorded;
        items.push_back(std::move(item));
    }
    return items;
}

std::map<platform::UUID, std::string> SharedShelf::scopedBookmarks(std::string_view bytes) {
    std::map<platform::UUID, std::string> scoped;
    // When two entries share an id, `emplace` keeps the first bookmark.
    for (const auto& entry : earlierEntries(bytes))
        if (entry.scoped.value_or(false)) scoped.emplace(earlierID(entry), entry.bookmark);
    return scoped;
}

}  // namespace pellucor::kit
