/*
 * Compares, hashes and converts to and from JSON the three records that make up a saved layout,
 * and derives its app lists, default name and preview rectangles. Equality and hashing walk the
 * same fields with matching rules, canonical text and standardized rectangles, so a field added to
 * one must be added to the other. The from_json functions throw on the first bad part, and a
 * failure in a nested display or window fails the whole layout. SavedLayout::fromJson is the way
 * in for callers that want an empty optional instead of an exception.
 */
#include "layout/saved_layout.h"

#include <algorithm>
#include <functional>

#include <nlohmann/json.hpp>

#include "layout/hash_mix.h"
#include "layout/json_integer.h"
#include "layout/rect_hash.h"
#include "layout/rect_json.h"
#include "layout/stored_json.h"
#include "layout/unicode_text.h"

namespace pellucor {

namespace {

using nlohmann::json;

void mixDouble(std::size_t& seed, double value) {
    // -0.0 equals 0.0, so it must hash alike.
    hashMix(seed, std::hash<double>{}(value == 0 ? 0.0 : value));
}

// Text equality here is canonical, so a plain byte hash could give equal records different hashes.
void mixText(std::size_t& seed, const std::string& text) { hashMix(seed, canonicalHash(text)); }

// Equal rectangles are equal in standard form, so that form is hashed.
void mixRect(std::size_t& seed, const Rect& rect) { hashMixRect(seed, rect.standardized()); }

// None and an empty string differ. Once the first test has passed, an empty a means b is empty
// too, so both dereferences happen only when both hold text.
bool sameOptionalText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || canonicallyEqual(*a, *b);
}

// Returns a reference into j, valid only as long as j is. The object test comes first because
// find() on any other JSON type just reports "not found", which would disguise a wrong type as a
// missing key.
const json& member(const json& j, const char* key) {
    if (!j.is_object()) throw json::type_error::create(302, "expected an object", &j);
    auto it = j.find(key);
    if (it == j.end()) throw json::out_of_range::create(403, std::string("key '") + key + "' not found", &j);
    return *it;
}

// The explicit type test puts the key's name into the error message.
std::string textMember(const json& j, const char* key) {
    const json& v = member(j, key);
    if (!v.is_string()) throw json::type_error::create(302, std::string(key) + " must be a string", &v);
    return v.get<std::string>();
}

// A missing key or null both mean none.
const json* optionalMember(const json& j, const char* key) {
    // Without this test a number or an array would look like an object that lacks the key and
    // would be read as none.
    if (!j.is_object()) throw json::type_error::create(302, "expected an object", &j);
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    return &*it;
}

}  // namespace

bool operator==(const LayoutDisplay& a, const LayoutDisplay& b) {
    return canonicallyEqual(a.id, b.id) && canonicallyEqual(a.name, b.name) && a.frame.equalTo(b.frame) &&
           a.area.equalTo(b.area);
}

bool operator==(const LayoutWindow& a, const LayoutWindow& b) {
    return canonicallyEqual(a.bundleID, b.bundleID) && canonicallyEqual(a.appName, b.appName) &&
           sameOptionalText(a.title, b.title) && a.frame.equalTo(b.frame) && a.order == b.order;
}

// Windows are compared in sequence, so the same windows listed in another order make a different
// layout.
bool operator==(const SavedLayout& a, const SavedLayout& b) {
    return canonicallyEqual(a.id, b.id) && canonicallyEqual(a.name, b.name) && a.shortcut == b.shortcut &&
           a.display == b.display && a.windows == b.windows && a.restoresOnConnect == b.restoresOnConnect &&
           a.savedAt == b.savedAt;
}

// Searches linearly because identifiers match by canonical equivalence, not by bytes. The spelling
// met first is the one returned.
std::vector<std::string> SavedLayout::bundleIDs() const {
    std::vector<std::string> ids;
    for (const LayoutWindow& w : windows) {
        auto seen = std::find_if(ids.begin(), ids.end(),
                                 [&](const std::string& id) { return canonicallyEqual(id, w.bundleID); });
        if (seen == ids.end()) ids.push_back(w.bundleID);
    }
    return ids;
}

// Skips repeats by the same test as bundleIDs(), so entry i here names the app at entry i there.
// Repeats are judged by identifier, not by name: windows a/Mail, b/Notes, a/Post give Mail, Notes,
// and two apps that share a name both stay.
std::vector<std::string> SavedLayout::appNames() const {
    std::vector<std::string> ids;
    std::vector<std::string> names;
    for (const LayoutWindow& w : windows) {
        auto seen = std::find_if(ids.begin(), ids.end(),
                                 [&](const std::string& id) { return canonicallyEqual(id, w.bundleID); });
        if (seen != ids.end()) continue;
        ids.push_back(w.bundleID);
        names.push_back(w.appName);
    }
    return names;
}

std::string SavedLayout::defaultName(const std::vector<std::string>& names) {
    switch (names.size()) {
        case 0:
            return "Empty layout";
        case 1:
            return names[0];
        case 2:
            return names[0] + " and " + names[1];
        case 3:
            return names[0] + ", " + names[1] + " and " + names[2];
        // Reached from four names up, so the count is at least 2: five names give "A, B and 3
        // more".
        default:
            return names[0] + ", " + names[1] + " and " + std::to_string(names.size() - 2) + " more";
    }
}

// The preview spans the frame's full width, from the frame's bottom up to the top of the usable
// area. With a 1000 by 800 frame at the origin and an area whose top is at 750, a window covering
// x 500 to 1000 and y 375 to 750 gives x 0.5, y 0, width 0.5, height 0.5.
Rect SavedLayout::unitRect(const LayoutWindow& window) const {
    const Rect& f = display.frame;
    // Judged before it becomes a Rect: a Rect's height is never negative, so
    // an area whose top lies below the frame would pass as a real preview.
    const double height = display.area.maxY() - f.minY();
    // Written as negated comparisons so that NaN is turned away as well, before anything is
    // divided by these lengths.
    if (!(f.width() > 0) || !(height > 0)) return Rect::zero();
    const Rect preview(f.minX(), f.minY(), f.width(), height);
    const Rect common = window.frame.intersection(preview);
    if (common.isNull()) return Rect::zero();
    // Subtracting from the top edge turns y-up screen coordinates into a distance measured
    // downwards.
    return Rect((common.minX() - preview.minX()) / preview.width(), (preview.maxY() - common.maxY()) / preview.height(),
                common.width() / preview.width(), common.height() / preview.height());
}

std::optional<SavedLayout> SavedLayout::fromJson(const json& j) { return readJson<SavedLayout>(j); }

// The implicit conversion to json finds the to_json overload for SavedLayout below.
json SavedLayout::toJson() const { return *this; }

void to_json(json& j, const LayoutDisplay& display) {
    j = json::object();
    j["id"] = display.id;
    j["name"] = display.name;
    j["frame"] = rectToJson(display.frame);
    j["area"] = rectToJson(display.area);
}

void from_json(const json& j, LayoutDisplay& display) {
    display.id = textMember(j, "id");
    display.name = textMember(j, "name");
    display.frame = rectFromJson(member(j, "frame"));
    display.area = rectFromJson(member(j, "area"));
}

void to_json(json& j, const LayoutWindow& window) {
    j = json::object();
    j["bundleID"] = window.bundleID;
    j["appName"] = window.appName;
    // None is stored by leaving the key out, while an empty title is still written, so the two
    // stay distinct when read back.
    if (window.title) j["title"] = *window.title;
    j["frame"] = rectToJson(window.frame);
    j["order"] = window.order;
}

void from_json(const json& j, LayoutWindow& window) {
    window.bundleID = textMember(j, "bundleID");
    window.appName = textMember(j, "appName");
    // The target may already hold a title from earlier use, which must not survive when the key is
    // missing.
    window.title.reset();
    if (const json* title = optionalMember(j, "title")) {
        if (!title->is_string()) throw json::type_error::create(302, "title must be a string", title);
        window.title = title->get<std::string>();
    }
    window.frame = rectFromJson(member(j, "frame"));
    window.order = exactIntegerFromJson<std::int64_t>(member(j, "order"), "order");
}

void to_json(json& j, const SavedLayout& layout) {
    j = json::object();
    j["id"] = layout.id;
    j["name"] = layout.name;
    if (layout.shortcut) j["shortcut"] = *layout.shortcut;
    j["display"] = layout.display;
    j["windows"] = json::array();
    for (const LayoutWindow& w : layout.windows)
        j["windows"].push_back(w);
    j["restoresOnConnect"] = layout.restoresOnConnect;
    j["savedAt"] = layout.savedAt;
}

// Fields are assigned as they are read, so an exception leaves the layout partly filled, and the
// caller must discard it.
void from_json(const json& j, SavedLayout& layout) {
    layout.id = textMember(j, "id");
    layout.name = textMember(j, "name");
    layout.shortcut.reset();
    if (const json* shortcut = optionalMember(j, "shortcut")) layout.shortcut = shortcut->get<KeyShortcut>();
    layout.display = member(j, "display").get<LayoutDisplay>();
    const json& windows = member(j, "windows");
    // Iterating over a JSON null yields no elements, so without this test a null would pass as a
    // layout with no windows.
    if (!windows.is_array()) throw json::type_error::create(302, "windows must be an array", &windows);
    layout.windows.clear();
    for (const json& w : windows)
        layout.windows.push_back(w.get<LayoutWindow>());
    const json& restores = member(j, "restoresOnConnect");
    if (!restores.is_boolean()) throw json::type_error::create(302, "restoresOnConnect must be a Boolean", &restores);
    layout.restoresOnConnect = restores.get<bool>();
    const json& savedAt = member(j, "savedAt");
    // Integers pass too, so a whole number of seconds stored without a fraction is accepted.
    if (!savedAt.is_number()) throw json::type_error::create(302, "savedAt must be a number", &savedAt);
    layout.savedAt = savedAt.get<double>();
}

}  // namespace pellucor

std::size_t std::hash<pellucor::LayoutDisplay>::operator()(const pellucor::LayoutDisplay& display) const noexcept {
    std::size_t seed = 0;
    pellucor::mixText(seed, display.id);
    pellucor::mixText(seed, display.name);
    pellucor::mixRect(seed, display.frame);
    pellucor::mixRect(seed, display.area);
    return seed;
}

std::size_t std::hash<pellucor::LayoutWindow>::operator()(const pellucor::LayoutWindow& window) const noexcept {
    std::size_t seed = 0;
    pellucor::mixText(seed, window.bundleID);
    pellucor::mixText(seed, window.appName);
    // The presence flag goes in before the text, so that a missing title and an empty one feed
    // different input to the hash.
    pellucor::hashMix(seed, window.title.has_value());
    if (window.title) pellucor::mixText(seed, *window.title);
    pellucor::mixRect(seed, window.frame);
    pellucor::hashMix(seed, std::hash<std::int64_t>{}(window.order));
    return seed;
}

std::size_t std::hash<pellucor::SavedLayout>::operator()(const pellucor::SavedLayout& layout) const noexcept {
    std::size_t seed = 0;
    pellucor::mixText(seed, layout.id);
    pellucor::mixText(seed, layout.name);
    pellucor::hashMix(seed, layout.shortcut.has_value());
    if (layout.shortcut) pellucor::hashMix(seed, std::hash<pellucor::KeyShortcut>{}(*layout.shortcut));
    pellucor::hashMix(seed, std::hash<pellucor::LayoutDisplay>{}(layout.display));
    // Mixing in the count first marks how many window hashes follow. The windows are then mixed in
    // order, as equality compares them.
    pellucor::hashMix(seed, layout.windows.size());
    for (const pellucor::LayoutWindow& w : layout.windows)
        pellucor::hashMix(seed, std::hash<pellucor::LayoutWindow>{}(w));
    pellucor::hashMix(seed, layout.restoresOnConnect);
    pellucor::mixDouble(seed, layout.savedAt);
    return seed;
}
