/*
 * Holds the shelf's items and the rules for changing them: lenient reading, adding, patching, a
 * merge that happens once per source, and emptying after a restart. prepare ties these together by
 * fetching earlier items when their source is not listed yet, then running merge and noteBoot in
 * one document update. Duplicates are found by key, removals go by id, and patches also require an
 * unchanged bookmark. Paths and keys are compared in NFC form, bookmarks byte for byte.
 */
#include "kit/shared/shared_shelf.h"

#include "kit/shared/text_rules.h"
#include "layout/unicode_text.h"
#include "platform/foundation/boot_identity.h"
#include "platform/foundation/lenient.h"

#include <algorithm>
#include <cmath>

namespace pellucor::kit {

namespace {

using Item = SharedShelf::Item;

std::string lastPathComponent(std::string_view path) {
    // Trailing slashes are dropped first, so "/a/b/" gives "b" and not an empty name. The path "/"
    // alone gives an empty one.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool sameOptionalText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a.has_value() == b.has_value() && (!a || canonicallyEqual(*a, *b));
}

// Takes the entries whose keys are new, in order, each key once.
std::vector<Item> newEntries(const std::vector<Item>& existing, const std::vector<Item>& entries) {
    // NFC makes a path with composed accents equal to the same path with decomposed ones.
    // Inserting both tests and records a key, so repeats within the new entries are dropped too.
    std::set<std::string> keys;
    for (const auto& item : existing)
        keys.insert(nfc(item.key()));
    std::vector<Item> taken;
    for (const auto& entry : entries)
        if (keys.insert(nfc(entry.key())).second) taken.push_back(entry);
    return taken;
}

}  // namespace

// With a path the id plays no part, so two items with different ids for the same path are
// duplicates.
std::string Item::key() const { return path ? *path : id.uuidString(); }

platform::UUID Item::stableID(std::string_view bytes) { return contentDerivedUUID(bytes); }

std::optional<Item> Item::fromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    Item item;
    item.bookmark = bytesFromJson(member(json, "bookmark")).value_or("");
    item.path = stringFromJson(member(json, "path"));
    // An empty path must not survive, or key() would be the same empty text for all such items and
    // they would count as duplicates.
    if (item.path && item.path->empty()) item.path.reset();
    if (item.bookmark.empty() && !item.path) return std::nullopt;  // an item needs a bookmark or a path
    // A missing id is derived from the bookmark, or from the path when there is no bookmark, and
    // not drawn at random. Reading the same file again then gives ids that a removal or patch can
    // still match.
    item.id = uuidFromJson(member(json, "id")).value_or(stableID(item.bookmark.empty() ? *item.path : item.bookmark));
    item.name = stringFromJson(member(json, "name")).value_or(item.path ? lastPathComponent(*item.path) : "");
    item.added = dateFromJson(member(json, "added")).value_or(platform::Date::distantPast());
    item.made = booleanFromJson(member(json, "made")).value_or(false);
    return item;
}

Json Item::toJson() const {
    Json json = {{"id", id.uuidString()},
                 {"bookmark", bytesJson(bookmark)},
                 {"name", name},
                 {"added", dateJson(added)},
                 {"made", made}};
    // An absent path is left out rather than written as null.
    if (path) json["path"] = *path;
    return json;
}

bool operator==(const Item& a, const Item& b) {
    return a.id == b.id && a.bookmark == b.bookmark && canonicallyEqual(a.name, b.name) && a.added == b.added &&
           a.made == b.made && sameOptionalText(a.path, b.path);
}

bool operator==(const SharedShelf& a, const SharedShelf& b) {
    return a.version == b.version && a.items == b.items && a.keepsAfterRestart == b.keepsAfterRestart &&
           a.bootTime == b.bootTime && sameOptionalText(a.bootSession, b.bootSession) &&
           std::equal(a.merged.begin(), a.merged.end(), b.merged.begin(), b.merged.end(), canonicallyEqual);
}

std::optional<SharedShelf> SharedShelf::fromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    SharedShelf shelf;
    shelf.version = integerFromJson(member(json, "version")).value_or(currentVersion);
    shelf.items = platform::lenientList<Item>(member(json, "items"), Item::fromJson);
    // Without the flag the items are kept, so a file that lacks it is not emptied by noteBoot.
    shelf.keepsAfterRestart = booleanFromJson(member(json, "keepsAfterRestart")).value_or(true);
    shelf.bootTime = dateFromJson(member(json, "bootTime"));
    shelf.bootSession = stringFromJson(member(json, "bootSession"));
    const Json& merged = member(json, "merged");
    // One element that is not text discards the whole list, since the conversion would throw on
    // it. Sources named there then count as not merged.
    if (merged.is_array() && std::all_of(merged.begin(), merged.end(), [](const Json& s) { return s.is_string(); }))
        shelf.merged = merged.get<std::vector<std::string>>();
    return shelf;
}

Json SharedShelf::toJson() const {
    Json itemsJson = Json::array();
    for (const auto& item : items)
        itemsJson.push_back(item.toJson());
    Json json = {
        {"version", version}, {"items", itemsJson}, {"keepsAfterRestart", keepsAfterRestart}, {"merged", merged}};
    if (bootTime) json["bootTime"] = dateJson(*bootTime);
    if (bootSession) json["bootSession"] = *bootSession;
    return json;
}

std::vector<Item> SharedShelf::add(const std::vector<Item>& entries) {
    auto taken = newEntries(items, entries);
    // New items go to the front in the order given: adding A and B to a shelf holding C gives A,
    // B, C. merge appends at the end instead.
    items.insert(items.begin(), taken.begin(), taken.end());
    return taken;
}

void SharedShelf::remove(const std::set<platform::UUID>& ids) {
    std::erase_if(items, [&](const Item& item) { return ids.contains(item.id); });
}

void SharedShelf::apply(const Patch& patch) {
    if (patch.isEmpty()) return;
    // A patch describes items as they were when looked at. An item whose bookmark has changed
    // since then is left alone, here and in the loop below, because the finding is about the old
    // bookmark.
    std::erase_if(items, [&](const Item& item) {
        auto gone = patch.gone.find(item.id);
        return gone != patch.gone.end() && gone->second == item.bookmark;
    });
    for (auto& item : items) {
        auto found = patch.found.find(item.id);
        if (found == patch.found.end() || found->second.lookedAt != item.bookmark) continue;
        // The bookmark is replaced only when the patch brings a new one, while name and path are
        // taken over either way.
        if (found->second.bookmark) item.bookmark = *found->second.bookmark;
        item.name = found->second.name;
        item.path = found->second.path;
    }
}

std::vector<Item> SharedShelf::merge(const std::vector<Item>& entries, std::optional<bool> keeps,
                                     std::string_view source) {
    // A listed source adds nothing, so items removed since its first merge do not come back.
    if (std::any_of(merged.begin(), merged.end(), [&](const std::string& s) { return canonicallyEqual(s, source); }))
        return {};
    // Recorded even when no entry turns out to be new, so the source is finished either way.
    merged.emplace_back(source);
    if (keeps) keepsAfterRestart = *keeps;
    auto taken = newEntries(items, entries);
    items.insert(items.end(), taken.begin(), taken.end());
    return taken;
}

// Returns true only when items were cleared, not whenever a new boot was recorded.
bool SharedShelf::noteBoot(const Boot& boot, double tolerance) {
    // When both sides have a session, only the sessions decide. Otherwise the times must lie
    // within the tolerance: with 60, a stored 1000 matches 1045 but not 1061. Without a stored
    // time to compare, the boot counts as new.
    const bool sameBoot = boot.session && bootSession ? canonicallyEqual(*boot.session, *bootSession)
                                                      : bootTime && std::fabs(*bootTime - boot.time) <= tolerance;
    if (sameBoot) return false;
    bool emptied = false;
    // A shelf that never recorded a boot keeps its items, since nothing shows that a restart came
    // between. The first call just records the boot.
    if ((bootTime || bootSession) && !keepsAfterRestart && !items.empty()) {
        items.clear();
        emptied = true;
    }
    bootTime = boot.time;
    bootSession = boot.session;
    return emptied;
}

std::set<std::string> SharedShelf::knownPaths() const {
    std::set<std::string> paths;
    for (const auto& item : items) {
        // One item can add two paths, its own and the one recorded in its bookmark, as the two may
        // differ.
        if (item.path) paths.insert(nfc(*item.path));
        if (auto recorded = bookmarkPath(item.bookmark)) paths.insert(nfc(*recorded));
    }
    return paths;
}

// Finds made items that left the shelf and that nothing on it refers to any more. The id is
// checked first, then both paths, so a file put back under a new id is not reported as dropped.
std::vector<Item> SharedShelf::droppedMadeItems(const SharedShelf& before, const SharedShelf& after) {
    const auto known = after.knownPaths();
    std::set<platform::UUID> afterIDs;
    for (const auto& item : after.items)
        afterIDs.insert(item.id);
    std::vector<Item> dropped;
    for (const auto& item : before.items) {
        if (!item.made || afterIDs.contains(item.id)) continue;
        if (item.path && known.contains(nfc(*item.path))) continue;
        if (auto recorded = bookmarkPath(item.bookmark); recorded && known.contains(nfc(*recorded))) continue;
        dropped.push_back(item);
    }
    return dropped;
}

SharedShelf::Boot SharedShelf::Boot::current() {
    const auto reader = platform::BootIdentityReader::current();
    Boot boot;
    const auto seconds = reader->bootTimeSeconds();
    // A missing boot time, or one below 1, is replaced by now minus uptime: 5000 less 300 gives
    // 4700. Such an estimate can shift a little between calls, which the tolerance in noteBoot
    // absorbs. Without an uptime the result is simply now.
    boot.time = seconds && *seconds >= 1 ? platform::Date::fromUnixTime(static_cast<double>(*seconds))
                                         : platform::Date::now() - reader->uptime().value_or(0);
    boot.session = reader->bootSession();
    return boot;
}

SharedShelf::Prepared SharedShelf::prepare(SharedDocument<SharedShelf>& document, std::string_view source,
                                           const Boot& boot, const std::function<std::optional<Earlier>()>& earlier) {
    const auto& listed = document.value().merged;
    std::optional<Earlier> produced;
    // Earlier items are fetched before the update begins, and only for an unlisted source. When
    // none are produced the source stays unlisted, so a later call asks again.
    if (std::none_of(listed.begin(), listed.end(), [&](const std::string& s) { return canonicallyEqual(s, source); }))
        produced = earlier ? earlier() : std::nullopt;
    std::vector<Item> mergedItems;
    Prepared prepared;
    prepared.written = document
                           .update([&](SharedShelf& shelf) {
                               // The merge comes first so that noteBoot sees the merged items and
                               // the keep flag that came with them. In the other order, earlier
                               // items meant to go at a restart would stay. merge also checks the
                               // source again, against the shelf being updated.
                               if (produced)
                                   mergedItems = shelf.merge(produced->items, produced->keepsAfterRestart, source);
                               shelf.noteBoot(boot, 60);
                           })
                           .isWritten();
    // Only what is stored now: the boot rule may have emptied the shelf, or
    // the write may have failed.
    for (const auto& item : mergedItems) {
        const auto& stored = document.value().items;
        // Whole items are compared, not just ids, so an item stored with other contents is not
        // reported as merged.
        if (std::find(stored.begin(), stored.end(), item) != stored.end()) prepared.merged.push_back(item);
    }
    return prepared;
}

}  // namespace pellucor::kit
