/*
 * Reads, edits and writes a document of to-do lists, and turns another widget's stored items into
 * such lists. Reading drops repeated ids, so a look-up by id has one match to find. updateList
 * finds or makes a list and hands it to a callback, which can then use the list's own edits. Where
 * add and move place an item keeps open items first; setDone changes just the mark, and
 * orderedItems sorts the two groups whatever the stored order.
 */
#include "kit/timers/shared_todos.h"

#include "kit/timers/time_json.h"
#include "kit/timers/title_text.h"

#include <algorithm>
#include <set>

namespace pellucor::kit {

namespace {

// The first element of each id, in order.
template <typename Record>
std::vector<Record> firstOfEachId(std::vector<Record> records) {
    std::set<platform::UUID> seen;
    // insert reports false for an id already in the set, so a later duplicate is erased and the
    // first stays. The set is captured by reference because the algorithm may copy the predicate.
    std::erase_if(records, [&](const Record& record) { return !seen.insert(record.id).second; });
    return records;
}

bool isOpen(const SharedToDoItem& item) { return !item.done; }

}  // namespace

std::optional<SharedToDoItem> SharedToDoItem::fromJson(const Json& json) {
    auto id = uuidFromJson(member(json, "id"));
    auto title = stringFromJson(member(json, "title"));
    if (!json.is_object() || !id || !title) return std::nullopt;
    // A done mark that cannot be read counts as open instead of costing the item.
    return SharedToDoItem{*id, *title, booleanFromJson(member(json, "done")).value_or(false)};
}

Json SharedToDoItem::toJson() const { return Json{{"id", id.uuidString()}, {"title", title}, {"done", done}}; }

std::optional<std::string> SharedToDoList::normalizedTitle(std::string_view title) {
    std::string cut = trimmedTitle(title, maxTitleLength);
    if (cut.empty()) return std::nullopt;
    return cut;
}

std::optional<SharedToDoList> SharedToDoList::fromJson(const Json& json) {
    auto id = uuidFromJson(member(json, "id"));
    if (!json.is_object() || !id) return std::nullopt;
    SharedToDoList list;
    list.id = *id;
    list.items = firstOfEachId(platform::lenientList<SharedToDoItem>(member(json, "items"), SharedToDoItem::fromJson));
    list.ownerWidget = uuidFromJson(member(json, "ownerWidget"));
    return list;
}

Json SharedToDoList::toJson() const {
    Json json{{"id", id.uuidString()}, {"items", recordsJson(items)}};
    if (ownerWidget) json["ownerWidget"] = ownerWidget->uuidString();
    return json;
}

std::vector<SharedToDoItem> SharedToDoList::openItems() const {
    std::vector<SharedToDoItem> open;
    std::copy_if(items.begin(), items.end(), std::back_inserter(open), isOpen);
    return open;
}

std::vector<SharedToDoItem> SharedToDoList::doneItems() const {
    std::vector<SharedToDoItem> done;
    std::copy_if(items.begin(), items.end(), std::back_inserter(done), [](const auto& item) { return item.done; });
    return done;
}

// Joins two copies, each in stored order, so stored A (done), B, C (done) gives B, A, C.
std::vector<SharedToDoItem> SharedToDoList::orderedItems() const {
    auto ordered = openItems();
    auto done = doneItems();
    ordered.insert(ordered.end(), done.begin(), done.end());
    return ordered;
}

std::optional<SharedToDoItem> SharedToDoList::add(std::string_view title, platform::UUID id) {
    auto normalized = normalizedTitle(title);
    if (!normalized || items.size() >= maxItems) return std::nullopt;
    std::size_t position = items.size();
    // Walks back over the trailing done items: with open, done, done the position goes from 3 to
    // 1, right after the open one. A list of done items alone gives 0.
    while (position > 0 && items[position - 1].done)
        --position;
    SharedToDoItem item{id, std::move(*normalized), false};
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(position), item);
    return item;
}

// Changes the mark in place without moving the item, so the stored order may mix open and done
// until move rebuilds it. An unknown id is ignored.
void SharedToDoList::setDone(bool done, const platform::UUID& id) {
    auto found = std::find_if(items.begin(), items.end(), [&](const SharedToDoItem& item) { return item.id == id; });
    if (found != items.end()) found->done = done;
}

void SharedToDoList::rename(const platform::UUID& id, std::string_view title) {
    auto normalized = normalizedTitle(title);
    if (!normalized) return;
    auto found = std::find_if(items.begin(), items.end(), [&](const SharedToDoItem& item) { return item.id == id; });
    if (found != items.end()) found->title = std::move(*normalized);
}

void SharedToDoList::remove(const platform::UUID& id) {
    std::erase_if(items, [&](const SharedToDoItem& item) { return item.id == id; });
}

std::int64_t SharedToDoList::clearDone() {
    return static_cast<std::int64_t>(std::erase_if(items, [](const SharedToDoItem& item) { return item.done; }));
}

// Takes the item out of the open ones and puts it back at the target, counted without the item
// itself: for open A, B, C, moving A to 1 gives B, A, C. A target out of range goes to the nearest
// end. A done or unknown id changes nothing.
void SharedToDoList::move(const platform::UUID& id, std::int64_t to) {
    auto found = std::find_if(items.begin(), items.end(),
                              [&](const SharedToDoItem& item) { return item.id == id && !item.done; });
    if (found == items.end()) return;
    const SharedToDoItem moving = *found;
    auto open = openItems();
    std::erase_if(open, [&](const SharedToDoItem& item) { return item.id == id; });
    const auto position =
        static_cast<std::size_t>(std::clamp<std::int64_t>(to, 0, static_cast<std::int64_t>(open.size())));
    open.insert(open.begin() + static_cast<std::ptrdiff_t>(position), moving);
    auto done = doneItems();
    open.insert(open.end(), done.begin(), done.end());
    items = std::move(open);
}

std::optional<SharedToDos> SharedToDos::fromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    SharedToDos value;
    value.version = integerFromJson(member(json, "version")).value_or(currentVersion);
    value.lists = firstOfEachId(platform::lenientList<SharedToDoList>(member(json, "lists"), SharedToDoList::fromJson));
    value.imported = textListFromJson(member(json, "imported")).value_or(std::vector<std::string>{});
    return value;
}

Json SharedToDos::toJson() const {
    return Json{{"version", version}, {"lists", recordsJson(lists)}, {"imported", imported}};
}

// The pointer goes into lists, so appending a list, as updateList and importVesk can, may leave it
// dangling.
const SharedToDoList* SharedToDos::list(const platform::UUID& id) const {
    auto found = std::find_if(lists.begin(), lists.end(), [&](const SharedToDoList& list) { return list.id == id; });
    return found == lists.end() ? nullptr : &*found;
}

void SharedToDos::updateList(const platform::UUID& id, const std::function<void(SharedToDoList&)>& change) {
    auto found = std::find_if(lists.begin(), lists.end(), [&](const SharedToDoList& list) { return list.id == id; });
    if (found != lists.end()) {
        change(*found);
        return;
    }
    SharedToDoList fresh;
    // The id is set before the callback sees the list, and the list is appended afterwards even
    // when the callback adds no items.
    fresh.id = id;
    change(fresh);
    lists.push_back(std::move(fresh));
}

namespace {

// One item of the sibling's widget: optional keys of strict types.
struct VeskItem {
    std::optional<platform::UUID> id;
    std::string title;
    std::optional<bool> done;

    static std::optional<VeskItem> decode(const Json& json) {
        if (!json.is_object()) return std::nullopt;
        const Json& id = member(json, "id");
        const Json& done = member(json, "done");
        auto title = stringFromJson(member(json, "title"));
        auto uuid = uuidFromJson(id);
        // Null passes as absent, yet an id or done mark of the wrong type rejects the whole item,
        // where SharedToDoItem reads a bad mark as open.
        if (!title || (!id.is_null() && !uuid) || (!done.is_null() && !done.is_boolean())) return std::nullopt;
        return VeskItem{uuid, *title, booleanFromJson(done)};
    }
};

// The same widget and position give the same id on every run.
platform::UUID derivedItemId(const platform::UUID& widget, std::size_t position) {
    auto bytes = widget.bytes();
    // Counting from 1 makes the first id differ from the widget's own, which the list takes.
    // Position 0 flips the lowest bit of byte 15; position 255 gives 256, which flips the lowest
    // bit of byte 14.
    const auto ordinal = static_cast<std::uint64_t>(position) + 1;
    bytes[14] ^= static_cast<std::uint8_t>((ordinal >> 8) & 0xFF);
    bytes[15] ^= static_cast<std::uint8_t>(ordinal & 0xFF);
    return platform::UUID(bytes);
}

}  // namespace

void SharedToDos::importVesk(const std::vector<VeskWidgetRecord>& records, const std::string& app) {
    for (const auto& record : records) {
        if (record.kind != "todo") continue;
        // A list already made from this widget, or owned by it, is left as it is, so a second
        // import adds no copy and overwrites no edits.
        if (std::any_of(lists.begin(), lists.end(), [&](const SharedToDoList& list) {
                return list.id == record.id || list.ownerWidget == record.id;
            }))
            continue;
        auto text = record.options.find("items");
        if (text == record.options.end()) continue;
        auto json = parseSharedJson(text->second);
        if (!json || !json->is_array()) continue;
        const auto elements = platform::lenientList<VeskItem>(*json, VeskItem::decode);
        SharedToDoList list;
        list.id = record.id;
        list.ownerWidget = record.id;
        std::set<platform::UUID> seen;
        for (std::size_t k = 0; k < elements.size(); ++k) {
            const auto title = trimmedTitle(elements[k].title, SharedToDoList::maxTitleLength);
            // k also counts blank and repeated items, so skipping one does not shift the derived
            // ids of those after it.
            const auto id = elements[k].id.value_or(derivedItemId(record.id, k));
            if (title.empty() || !seen.insert(id).second) continue;
            list.items.push_back({id, title, elements[k].done.value_or(false)});
        }
        // With no usable item no list is made, so a later import can still try this widget.
        if (!list.items.empty()) lists.push_back(std::move(list));
    }
    // Noted once per application, even when no record gave a list.
    if (std::find(imported.begin(), imported.end(), app) == imported.end()) imported.push_back(app);
}

}  // namespace pellucor::kit
