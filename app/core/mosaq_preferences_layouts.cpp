// The saved layouts: one ordered list, with at most one layout per display
// restored when that display connects.

#include <algorithm>
#include <unordered_set>

#include "app/core/mosaq_preferences.h"
#include "app/core/mosaq_window_engine.h"
#include "layout/layout_scaling.h"
#include "layout/stored_json.h"
#include "layout/unicode_text.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/uuid.h"

namespace pellucor {

namespace {

// The list is stored as JSON, which holds only UTF-8 text.
bool isWellFormedText(const SavedLayout& layout) {
    const auto good = [](std::string_view text) { return isWellFormedUtf8(text); };
    if (!good(layout.id) || !good(layout.name) || !good(layout.display.id) || !good(layout.display.name)) return false;
    return std::all_of(layout.windows.begin(), layout.windows.end(), [&](const LayoutWindow& window) {
        // A missing title is checked as empty text, so windows without a title go through the same
        // test as the rest.
        return good(window.bundleID) && good(window.appName) && good(window.title.value_or(""));
    });
}

}  // namespace

// The array is first cut into the text of its elements, and each is then parsed by itself. Results
// are appended to layouts_ and unreadableLayouts_ without clearing either, so this has to run
// once, on empty lists. A key with no stored value leaves both empty.
void MosaqPreferences::readLayouts() {
    auto stored = defaults_.object(Keys::layouts);
    if (!stored) return;
    const platform::Data* data = stored->asData();
    // A stored value that is not data gives no elements either, so it takes the same way out as an
    // array that cannot be split.
    const auto elements =
        data ? storedJsonArrayElements(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()))
             : std::nullopt;
    if (!elements) return keepUnreadable(Keys::layouts, std::move(*stored));
    // One by one: an element that does not read (or nests too deep to read)
    // costs only itself, and is written back as its stored text.
    std::unordered_set<std::string> ids;
    for (std::string_view text : *elements) {
        auto json = parseStoredJson(text);
        auto layout = json ? SavedLayout::fromJson(*json) : std::nullopt;
        if (!layout) {
            // The text points into the stored data, which goes away when this method returns, so
            // the list must hold its own copy.
            unreadableLayouts_.emplace_back(text);
            continue;
        }
        // Two layouts with one id could be told apart by nothing else.
        if (!ids.insert(layout->id).second) {
            // The first holder keeps the id: stored ids A, B, A become A, B and a new one, so
            // lookups for A still find the earlier layout. Nothing is written here; the new id
            // reaches the store with the next write of the list.
            std::string fresh = platform::UUID::random().uuidString();
            platform::Logger("app.ostermere.mosaq", "preferences")
                .notice("the saved layout \"" + layout->name + "\" had the id " + layout->id +
                        " of an earlier one; it is now " + fresh);
            layout->id = fresh;
            ids.insert(fresh);
        }
        layouts_.push_back(std::move(*layout));
    }
}

// The pointer leads into layouts_ and is good only until the list next changes, because
// storeLayouts replaces the whole vector.
const SavedLayout* MosaqPreferences::findLayout(std::string_view id) const {
    for (const auto& layout : layouts_) {
        if (layout.id == id) return &layout;
    }
    return nullptr;
}

std::optional<SavedLayout> MosaqPreferences::layout(std::string_view id) const {
    if (const SavedLayout* found = findLayout(id)) return *found;
    return std::nullopt;
}

// Edits a copy, puts it into a copy of the list and hands that to storeLayouts, so a refused or
// failed change leaves layouts_ untouched. False means an unknown id, text that is not UTF-8 or a
// failed write.
template <typename Update>
bool MosaqPreferences::updateLayout(std::string_view id, Update update) {
    auto found = std::find_if(layouts_.begin(), layouts_.end(), [&](const SavedLayout& l) { return l.id == id; });
    if (found == layouts_.end()) return false;
    SavedLayout copy = *found;
    update(copy);
    // An edit that changes nothing counts as success, but causes neither a write nor a
    // notification.
    if (copy == *found) return true;
    if (!isWellFormedText(copy)) return false;
    std::vector<SavedLayout> next = layouts_;
    // The iterator belongs to layouts_, so only its position can be carried over to the copied
    // list.
    const auto index = found - layouts_.begin();
    // Keeps one restoring layout per display. If A restores on a display and B is switched on for
    // the same one, A is switched off in the same write. The edited layout's own old entry may be
    // cleared too, which does no harm as it is overwritten next.
    if (copy.restoresOnConnect) {
        for (auto& other : next) {
            if (other.display.id == copy.display.id) other.restoresOnConnect = false;
        }
    }
    next[index] = std::move(copy);
    return storeLayouts(std::move(next));
}

// Writing comes first: memory changes and the notification goes out only once the store has
// accepted the list, so the two cannot drift apart on failure.
bool MosaqPreferences::storeLayouts(std::vector<SavedLayout> next) {
    if (!writeLayouts(next)) return false;
    layouts_ = std::move(next);
    notify(Setting::layouts);
    return true;
}

// A layout whose id is already in the list replaces the old one and moves to the end.
bool MosaqPreferences::addLayout(SavedLayout layout) {
    if (!isWellFormedText(layout)) return false;
    std::vector<SavedLayout> next = layouts_;
    std::erase_if(next, [&](const SavedLayout& l) { return l.id == layout.id; });
    next.push_back(std::move(layout));
    return storeLayouts(std::move(next));
}

bool MosaqPreferences::renameLayout(std::string_view id, const std::string& name) {
    return updateLayout(id, [&](SavedLayout& l) { l.name = name; });
}

void MosaqPreferences::setLayoutShortcut(std::string_view id, const std::optional<KeyShortcut>& shortcut) {
    updateLayout(id, [&](SavedLayout& l) { l.shortcut = shortcut; });
}

void MosaqPreferences::clearLayoutShortcut(std::string_view id) {
    updateLayout(id, [](SavedLayout& l) { l.shortcut.reset(); });
}

// Merges the new capture with the old windows of applications that gave no answer, then replaces
// display, windows and time together.
bool MosaqPreferences::recaptureLayout(std::string_view id, const LayoutCapture& capture) {
    return updateLayout(id, [&](SavedLayout& l) {
        // Has to run before l.display is replaced below. With the flag left on, updateLayout would
        // switch off the layout that already restores on the new display.
        if (capture.display.id != l.display.id) l.restoresOnConnect = false;
        // An application that did not answer loses none of its windows: its
        // old ones stay, carried to the new usable area.
        const auto unanswered = [&](const LayoutWindow& w) {
            return std::ranges::find(capture.unanswered, w.bundleID) != capture.unanswered.end();
        };
        std::vector<LayoutWindow> windows;
        // Captured windows of an unanswered application are left out, since its old ones are added
        // below and would otherwise stand beside them.
        for (const auto& w : capture.windows)
            if (!unanswered(w)) windows.push_back(w);
        for (LayoutWindow w : l.windows) {
            if (!unanswered(w)) continue;
            // Needs the old area as well as the new one, so l.display may be replaced only after
            // this loop.
            w.frame = LayoutScaling::place(w.frame, l.display.area, capture.display.area, capture.display.frame);
            windows.push_back(std::move(w));
        }
        l.display = capture.display;
        l.windows = std::move(windows);
        l.savedAt = platform::Clock::current().now().timeIntervalSinceReferenceDate();
    });
}

void MosaqPreferences::setRestoresOnConnect(std::string_view id, bool restores) {
    updateLayout(id, [&](SavedLayout& l) { l.restoresOnConnect = restores; });
}

void MosaqPreferences::deleteLayout(std::string_view id) {
    if (!findLayout(id)) return;
    std::vector<SavedLayout> next = layouts_;
    std::erase_if(next, [&](const SavedLayout& l) { return l.id == id; });
    storeLayouts(std::move(next));
}

// The first match in list order wins.
std::optional<SavedLayout> MosaqPreferences::restoreOnConnectLayout(std::string_view displayID) const {
    for (const auto& layout : layouts_) {
        if (layout.restoresOnConnect && layout.display.id == displayID) return layout;
    }
    return std::nullopt;
}

bool MosaqPreferences::saveLayouts() { return writeLayouts(layouts_); }

// Writes the given list, not layouts_, so that storeLayouts can try a change before adopting it.
// With nothing readable or unreadable left, the key is stored without a value instead of as an
// empty array.
bool MosaqPreferences::writeLayouts(const std::vector<SavedLayout>& layouts) {
    if (layouts.empty() && unreadableLayouts_.empty()) {
        store(Keys::layouts, std::nullopt);
        return true;
    }
    std::string list = "[";
    const auto append = [&](const std::string& element) {
        // A length above one means that something already follows the opening bracket, so a comma
        // is due.
        if (list.size() > 1) list += ',';
        list += element;
    };
    try {
        for (const auto& layout : layouts)
            append(layout.toJson().dump());
    } catch (const nlohmann::json::exception&) {
        return false;  // text that is not UTF-8: leave the stored list as it was
    }
    // These go in as raw text after the readable layouts, so two layouts and one unreadable
    // element U are stored as [L1,L2,U], wherever U stood before.
    for (const auto& element : unreadableLayouts_)
        append(element);
    return writeJsonText(Keys::layouts, list + "]");
}

}  // namespace pellucor
