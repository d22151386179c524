/*
 * Reads and writes the list of pinned clipboard entries as JSON and keeps that list in order,
 * newest pin first and limited in length. Reading is lenient: a member of the wrong type counts as
 * absent, a missing kind or id is worked out from the rest, and members with unfamiliar names are
 * carried along and written back. Text is compared by canonical equivalence, so two spellings of
 * the same characters match. Pins pushed out or removed are handed back to the caller.
 */
#include "kit/shared/clipboard_pins.h"

#include "kit/shared/text_rules.h"
#include "layout/unicode_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace pellucor::kit {

namespace {

using PinRecord = ClipboardPins::PinRecord;

// Indexed by Kind in rawValue() and cast back to it in pinKind(), so the order must match the
// enum.
constexpr std::string_view kindNames[] = {"text", "link", "files", "image"};

// Must name the members that fromJson() reads. One left out here would also land in unknown, and
// toJson() would write its old value back even after the field had been cleared.
const std::set<std::string, std::less<>>& knownPinKeys() {
    static const std::set<std::string, std::less<>> keys = {"id",    "kind",   "text",  "paths",   "imageType",
                                                            "width", "height", "appID", "appName", "date"};
    return keys;
}

std::map<std::string, Json> unknownMembers(const Json& object, auto isKnown) {
    std::map<std::string, Json> unknown;
    for (const auto& [key, value] : object.items())
        if (!isKnown(key)) unknown[key] = ClipboardPins::anyJSON(value);
    return unknown;
}

// All or nothing: one element that isn't a string rejects the whole list, while an empty array
// gives an empty list, not an absent one.
std::optional<std::vector<std::string>> stringList(const Json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<std::string> list;
    for (const auto& element : value) {
        if (!element.is_string()) return std::nullopt;
        list.push_back(element.get<std::string>());
    }
    return list;
}

std::optional<double> doubleFromJson(const Json& value) {
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

// A number, else the internet form of ISO 8601 to the second, else the
// distant past.
platform::Date pinDate(const Json& value) {
    if (auto date = dateFromJson(value)) return *date;
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        // A string with a dot, as in fractional seconds, isn't parsed and ends up as the distant
        // past.
        if (text.find('.') == std::string::npos)
            if (auto date = platform::Date::fromISO8601(text)) return *date;
    }
    return platform::Date::distantPast();
}

// Two absent texts are not equal here, unlike in operator==, so pins without text never match by
// content.
bool textsEqual(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a && b && canonicallyEqual(*a, *b);
}

// Characters that the platform's URL parser does not take unescaped.
bool hasCharacterOutsideURLs(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // The cast keeps bytes from 0x80 up positive. With a signed char they would be below 0x21,
        // and text beyond ASCII would be refused.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x21 || u == 0x7F || std::string_view("\"<>\\^`{|}").find(c) != std::string_view::npos;
    });
}

}  // namespace

// Rebuilds a value with its numbers as doubles at any depth, so 3 becomes 3.0; strings, booleans
// and null pass unchanged.
ClipboardPins::AnyJSON ClipboardPins::anyJSON(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_array()) {
        Json list = Json::array();
        for (const auto& element : value)
            list.push_back(anyJSON(element));
        return list;
    }
    if (value.is_object()) {
        Json object = Json::object();
        for (const auto& [key, element] : value.items())
            object[key] = anyJSON(element);
        return object;
    }
    return value;
}

std::string_view PinRecord::rawValue(Kind kind) { return kindNames[static_cast<int>(kind)]; }

// The fields are filled by position, here and in the three makers below. Reordering them in the
// struct could still compile and put values in the wrong place.
PinRecord PinRecord::textPin(std::string text, Origin origin) {
    return {origin.id, "text", std::move(text), {}, {}, {}, {}, origin.appID, origin.appName, origin.date, {}};
}

PinRecord PinRecord::linkPin(std::string absoluteURL, Origin origin) {
    return {origin.id, "link", std::move(absoluteURL), {}, {}, {}, {}, origin.appID, origin.appName, origin.date, {}};
}

PinRecord PinRecord::filesPin(std::vector<std::string> paths, Origin origin) {
    return {origin.id, "files", {}, std::move(paths), {}, {}, {}, origin.appID, origin.appName, origin.date, {}};
}

PinRecord PinRecord::imagePin(std::string imageType, double width, double height, Origin origin) {
    return {origin.id,    "image",        {},          {}, std::move(imageType), width, height,
            origin.appID, origin.appName, origin.date, {}};
}

// An unfamiliar kind gives nullopt, but its text stays in the record and toJson() writes it back
// as it was.
std::optional<PinRecord::Kind> PinRecord::pinKind() const {
    for (int i = 0; i < 4; ++i)
        if (kindNames[i] == kind) return static_cast<Kind>(i);
    return std::nullopt;
}

// Decides whether a new pin replaces an old one. A text and a link with the same characters differ
// by kind, and the same paths in another order differ too. Images and unfamiliar kinds have no
// content to compare here, so only the id counts.
bool PinRecord::hasSameContent(const PinRecord& other) const {
    if (!canonicallyEqual(kind, other.kind)) return false;
    const auto which = pinKind();
    if (which == Kind::text || which == Kind::link) return textsEqual(text, other.text);
    if (which == Kind::files) {
        return paths && other.paths && paths->size() == other.paths->size() &&
               std::equal(paths->begin(), paths->end(), other.paths->begin(), canonicallyEqual);
    }
    return id == other.id;
}

// Returns the trimmed text if it is an http or https address with a host, else nullopt. The scheme
// is lowercased only in a copy, so the result keeps the case it was written in.
std::optional<std::string> PinRecord::webLink(std::string_view text) {
    const std::string trimmed = trimmedWhitespaceAndNewlines(text);
    if (graphemeCount(trimmed) > 2047 || containsWhitespace(trimmed) || hasCharacterOutsideURLs(trimmed))
        return std::nullopt;
    const auto colon = trimmed.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(trimmed[0])))
        return std::nullopt;
    std::string scheme = trimmed.substr(0, colon);
    for (char& c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (scheme != "http" && scheme != "https") return std::nullopt;
    // If the colon is the last character, the position equals the length, which compare() allows;
    // it finds a difference and the text is refused.
    if (trimmed.compare(colon + 1, 2, "//") != 0) return std::nullopt;
    const size_t authorityStart = colon + 3;
    const size_t authorityEnd = std::min(trimmed.find_first_of("/?#", authorityStart), trimmed.size());
    std::string_view host = std::string_view(trimmed).substr(authorityStart, authorityEnd - authorityStart);
    // What is left must be a bare host: "me@box:80" becomes "box:80" and then "box", while ":80"
    // becomes empty and is refused. A host starting with '[' is an IPv6 literal with colons of its
    // own, so it isn't cut at the last one.
    if (auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
    if (!host.empty() && host.front() != '[') {
        if (auto portColon = host.rfind(':'); portColon != std::string_view::npos) host = host.substr(0, portColon);
    }
    if (host.empty()) return std::nullopt;
    return trimmed;
}

platform::UUID PinRecord::stableID(std::string_view text) { return contentDerivedUUID(text); }

// This text goes into derived ids, so another format would give the same pin a new id. Whole
// seconds get a ".0", so 5 becomes "5.0"; fixed notation avoids exponents, and 512 bytes hold even
// the longest finite double.
std::string PinRecord::derivedDateText(platform::Date date) {
    char buffer[512];
    const double seconds = date.timeIntervalSinceReferenceDate();
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    if (error != std::errc()) return "0.0";
    std::string text(buffer, end);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::optional<PinRecord> PinRecord::fromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    PinRecord pin;
    pin.unknown = unknownMembers(json, [](const std::string& key) { return knownPinKeys().contains(key); });
    pin.text = stringFromJson(member(json, "text"));
    pin.paths = stringList(member(json, "paths"));
    pin.imageType = stringFromJson(member(json, "imageType"));
    pin.width = doubleFromJson(member(json, "width"));
    pin.height = doubleFromJson(member(json, "height"));
    pin.appID = stringFromJson(member(json, "appID"));
    pin.appName = stringFromJson(member(json, "appName"));
    pin.date = pinDate(member(json, "date"));
    // A stated kind wins even if unfamiliar. Otherwise the first member present decides, in the
    // order image, files, text, so an entry with both imageType and text becomes an image.
    if (auto kind = stringFromJson(member(json, "kind"))) {
        pin.kind = *kind;
    } else if (pin.imageType) {
        pin.kind = "image";
    } else if (pin.paths) {
        pin.kind = "files";
    } else if (pin.text) {
        pin.kind = webLink(*pin.text) ? "link" : "text";
    }
    if (auto id = uuidFromJson(member(json, "id"))) {
        pin.id = *id;
    } else {
        // Without a readable id, one is derived from the content, so reading the same entry again
        // gives the same id. Width, height and the app's id and name take no part in it.
        std::string joinedPaths;
        for (size_t i = 0; pin.paths && i < pin.paths->size(); ++i)
            joinedPaths += (i ? "\n" : "") + (*pin.paths)[i];
        std::string content = pin.kind;
        for (const auto& part :
             {pin.text.value_or(""), joinedPaths, pin.imageType.value_or(""), derivedDateText(pin.date)})
            content += std::string(1, '\0') + part;
        pin.id = stableID(content);
    }
    return pin;
}

Json PinRecord::toJson() const {
    Json json = Json::object();
    // Written first, so that the known members below win if a key is in both.
    for (const auto& [key, value] : unknown)
        json[key] = value;
    json["id"] = id.uuidString();
    json["kind"] = kind;
    if (text) json["text"] = *text;
    if (paths) json["paths"] = *paths;
    if (imageType) json["imageType"] = *imageType;
    if (width) json["width"] = *width;
    if (height) json["height"] = *height;
    if (appID) json["appID"] = *appID;
    if (appName) json["appName"] = *appName;
    json["date"] = dateJson(date);
    return json;
}

// Compares whole records, while hasSameContent() looks at content alone. Here two absent values
// are equal, and an absent one differs from an empty one.
bool operator==(const PinRecord& a, const PinRecord& b) {
    auto sameText = [](const std::optional<std::string>& x, const std::optional<std::string>& y) {
        return x.has_value() == y.has_value() && (!x || canonicallyEqual(*x, *y));
    };
    const bool samePaths =
        a.paths.has_value() == b.paths.has_value() &&
        (!a.paths || (a.paths->size() == b.paths->size() &&
                      std::equal(a.paths->begin(), a.paths->end(), b.paths->begin(), canonicallyEqual)));
    return a.id == b.id && canonicallyEqual(a.kind, b.kind) && sameText(a.text, b.text) && samePaths &&
           sameText(a.imageType, b.imageType) && a.width == b.width && a.height == b.height &&
           sameText(a.appID, b.appID) && sameText(a.appName, b.appName) && a.date == b.date && a.unknown == b.unknown;
}

std::optional<ClipboardPins> ClipboardPins::fromJson(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    ClipboardPins value;
    // A version that is missing, unreadable or below 1 counts as 1; a higher one is kept and
    // written back unchanged.
    value.version = std::max<std::int64_t>(1, integerFromJson(member(json, "version")).value_or(1));
    const Json& pins = member(json, "pins");
    if (pins.is_array()) {
        // Elements that aren't objects are dropped and the others keep their order. Neither
        // duplicates nor the limit are handled here; that happens in pin().
        for (const auto& element : pins)
            if (auto pin = PinRecord::fromJson(element)) value.pins.push_back(std::move(*pin));
    }
    value.unknown = unknownMembers(json, [](const std::string& key) { return key == "version" || key == "pins"; });
    return value;
}

Json ClipboardPins::toJson() const {
    Json json = Json::object();
    for (const auto& [key, member] : unknown)
        json[key] = member;
    json["version"] = version;
    json["pins"] = Json::array();
    for (const auto& pin : pins)
        json["pins"].push_back(pin.toJson());
    return json;
}

std::vector<PinRecord> ClipboardPins::pin(PinRecord record) {
    // Earlier copies go first, so pinning something again moves it to the front instead of
    // doubling it. The copies replaced here are not in the returned list, which holds just the
    // pins pushed past the limit.
    std::erase_if(
        pins, [&](const PinRecord& existing) { return existing.id == record.id || existing.hasSameContent(record); });
    pins.insert(pins.begin(), std::move(record));
    std::vector<PinRecord> evicted;
    if (pins.size() > maxPins) {
        // The tail is moved out before resize() destroys it. With a full list and a new pin that
        // matches none, exactly the last one is evicted.
        evicted.assign(std::make_move_iterator(pins.begin() + maxPins), std::make_move_iterator(pins.end()));
        pins.resize(maxPins);
    }
    return evicted;
}

// Hands the removed pin to the caller; an id that isn't found gives nullopt and leaves the list as
// it was.
std::optional<PinRecord> ClipboardPins::remove(const platform::UUID& id) {
    auto found = std::find_if(pins.begin(), pins.end(), [&](const PinRecord& pin) { return pin.id == id; });
    if (found == pins.end()) return std::nullopt;
    PinRecord removed = std::move(*found);
    pins.erase(found);
    return removed;
}

// Empties the list and returns its former content in one step.
std::vector<PinRecord> ClipboardPins::removeAll() { return std::exchange(pins, {}); }

}  // namespace pellucor::kit
