/*
 * Sorts an accessory into a kind by its name, category and product identifier, then answers for
 * titles, symbols, battery tones and the one level that represents the device. The kind's ordinal
 * indexes a table of looks, so the enum order and the table must stay in step. Sorting tries an
 * ordered rule list first, then earbuds, peripherals and speakers, and settles on headphones.
 * Nothing here changes shared state; the rule list is built once and then only read.
 */
#include "kit/system/devices/connected_device.h"

#include <algorithm>
#include <array>

#include "kit/system/batteries/lower_cased.h"
#include "platform/render/symbols.h"

namespace pellucor::kit {

namespace {

using Kind = ConnectedDeviceKind;

struct KindLook {
    std::string_view title;
    std::string_view symbol;
};

// By ordinal.
constexpr std::array<KindLook, 19> looks = {{
    {"Earbuds", "airpods"},
    {"Earbuds", "airpods.gen3"},
    {"Earbuds", "airpods.gen4"},
    {"Earbuds", "airpodspro"},
    {"Headphones", "airpodsmax"},
    {"Earbuds", "beats.powerbeats.pro"},
    {"Earbuds", "beats.studiobuds"},
    {"Earbuds", "beats.fitpro"},
    {"Headphones", "beats.powerbeats"},
    {"Headphones", "beats.headphones"},
    {"Earbuds", "earbuds"},
    {"Headphones", "headphones"},
    {"Speaker", "hifispeaker"},
    {"Keyboard", "keyboard"},
    {"Mouse", "magicmouse"},
    {"Mouse", "computermouse"},
    {"Trackpad", "rectangle.and.hand.point.up.left"},
    {"Controller", "gamecontroller"},
    {"Accessory", "dot.radiowaves.left.and.right"},
}};
// Catches a kind without a row, but not rows in the wrong order; a new kind needs its row at the
// same position as in the enum.
static_assert(looks.size() == std::tuple_size_v<decltype(Kind::rawValues)>);

// One match is enough, by any fragment or any identifier. An empty identifier list leaves the rule
// to the name alone.
struct KindRule {
    std::vector<std::string_view> fragments;
    std::vector<std::int64_t> productIDs;
    ConnectedDeviceKindCase kind;
};

// Steps 1 to 10, in order: a name fragment or an Apple product identifier.
const std::vector<KindRule>& audioRules() {
    // The first match wins, so longer names come before the shorter ones they contain: with
    // "airpods" at the top, `airpodsPro` could not be reached by name. The "beats" rule stands
    // last for the same reason.
    static const std::vector<KindRule> rules = {
        {{"airpods pro"}, {0x200E, 0x2014, 0x2024}, Kind::airpodsPro},
        {{"airpods max"}, {0x200A, 0x201F}, Kind::airpodsMax},
        {{"airpods 4"}, {0x2019, 0x201B}, Kind::airpods4},
        {{"airpods (3", "airpods 3"}, {0x2013}, Kind::airpods3},
        {{"airpods"}, {0x2002, 0x200F}, Kind::airpods},
        {{"powerbeats pro"}, {0x200B}, Kind::powerbeatsPro},
        {{"studio buds"}, {0x2011, 0x2016}, Kind::studioBuds},
        {{"fit pro"}, {0x2012}, Kind::fitPro},
        {{"powerbeats"}, {}, Kind::powerbeats},
        {{"beats"}, {0x2006, 0x2009, 0x200C, 0x2017}, Kind::beatsHeadphones},
    };
    return rules;
}

// Compared with a lower-cased name, so entries must be lower case. Some brands appear only with a
// model word, since the brand alone would also catch their headphones.
constexpr std::string_view speakerWords[] = {"speaker",  "boom",      "soundlink", "homepod",    "sonos",
                                             "soundbar", "partybox",  "jbl flip",  "jbl charge", "jbl go",
                                             "jbl clip", "jbl pulse", "jbl xtreme"};

bool contains(const std::string& text, std::string_view fragment) { return text.find(fragment) != std::string::npos; }

}  // namespace

std::string_view ConnectedDeviceKind::title() const { return looks[static_cast<std::size_t>(ordinal())].title; }

// The newest case picture may be unknown to the platform, so `airpods4` falls back to the gen3
// one; its table row is bypassed here.
std::string_view ConnectedDeviceKind::symbol(SymbolTest hasSymbol) const {
    if (value() == airpods4) return hasSymbol("airpods.gen4") ? "airpods.gen4" : "airpods.gen3";
    return looks[static_cast<std::size_t>(ordinal())].symbol;
}

// Reads the title from the table, so rewording "Earbuds" there would change this answer too.
bool ConnectedDeviceKind::isEarbuds() const { return looks[static_cast<std::size_t>(ordinal())].title == "Earbuds"; }

// Relies on the enum order: `keyboard` and everything declared after it are peripherals.
bool ConnectedDeviceKind::isPeripheral() const { return ordinal() >= static_cast<int>(keyboard); }

bool ConnectedDeviceKind::platformHasSymbol(std::string_view name) { return platform::render::Symbols::knows(name); }

// The order decides mixed names. "Boom Keyboard" holds a speaker word but becomes a keyboard,
// because peripherals are tried before speakers.
ConnectedDeviceKind ConnectedDeviceKind::of(std::string_view name, const std::optional<std::string>& category,
                                            std::optional<std::int64_t> appleProductID, bool hasEarbuds) {
    const std::string n = lowerCased(name);
    const std::string c = category ? lowerCased(*category) : std::string();
    // No listed identifier is negative, so -1 for a missing one matches no rule.
    const std::int64_t p = appleProductID.value_or(-1);
    for (const auto& rule : audioRules()) {
        bool named =
            std::ranges::any_of(rule.fragments, [&](std::string_view fragment) { return contains(n, fragment); });
        // Rules are tried one by one with both tests, so an identifier in an earlier rule beats a
        // name in a later one: a device named just "AirPods" with 0x200E becomes `airpodsPro`.
        if (named || std::ranges::find(rule.productIDs, p) != rule.productIDs.end()) return rule.kind;
    }
    if (hasEarbuds || contains(n, "buds")) return earbuds;
    // Here `accessory` means that nothing matched, so the search goes on to the speaker tests.
    if (auto kind = peripheral(name, category); kind != accessory) return kind;
    if (contains(c, "speaker")) return speaker;
    if (std::ranges::any_of(speakerWords, [&](std::string_view word) { return contains(n, word); })) return speaker;
    return headphones;
}

// The first three words may stand in the name or the category. "controller" counts only in the
// name and "game" only in the category.
ConnectedDeviceKind ConnectedDeviceKind::peripheral(std::string_view name, const std::optional<std::string>& category) {
    const std::string n = lowerCased(name);
    const std::string c = category ? lowerCased(*category) : std::string();
    auto either = [&](std::string_view fragment) { return contains(n, fragment) || contains(c, fragment); };
    if (either("trackpad")) return trackpad;
    if (either("keyboard")) return keyboard;
    // Either text can make it a mouse, but only the name can make it a `magicMouse`.
    if (either("mouse")) return contains(n, "magic") ? magicMouse : mouse;
    if (contains(n, "controller") || contains(c, "game")) return gameController;
    return accessory;
}

ConnectedDevice::Level::Level(std::int64_t percent, bool isCharging)
    : percent(std::clamp<std::int64_t>(percent, 0, 100)), isCharging(isCharging) {}

// The range check comes before the cast so that a stored number outside 0 to 3 never becomes a
// Part.
std::optional<ConnectedDevice::Part> ConnectedDevice::partFromRawValue(std::int64_t value) {
    if (value < 0 || value > 3) return std::nullopt;
    return static_cast<Part>(value);
}

std::optional<std::string_view> ConnectedDevice::shortTitle(Part part) {
    switch (part) {
        case Part::left:
            return "L";
        case Part::right:
            return "R";
        case Part::chargingCase:
            return "Case";
        case Part::main:
            return std::nullopt;
    }
    return std::nullopt;
}

// A charging part is `good` at any level, even at 5 percent.
ConnectedDevice::Tone ConnectedDevice::tone(const Level& level) {
    return level.isCharging ? Tone::good : tone(level.percent);
}

// Up to 20 is low, 21 to 39 is a warning, and 40 or more is good.
ConnectedDevice::Tone ConnectedDevice::tone(std::int64_t percent) {
    if (percent <= 20) return Tone::low;
    if (percent < 40) return Tone::warning;
    return Tone::good;
}

std::optional<ConnectedDevice::Level> ConnectedDevice::worn() const {
    auto left = levels.find(Part::left);
    auto right = levels.find(Part::right);
    if (left != levels.end() && right != levels.end())
        return right->second.percent < left->second.percent ? right->second : left->second;
    if (left != levels.end()) return left->second;
    if (right != levels.end()) return right->second;
    for (auto part : {Part::main, Part::chargingCase})
        if (auto found = levels.find(part); found != levels.end()) return found->second;
    return std::nullopt;
}

std::vector<std::pair<ConnectedDevice::Part, ConnectedDevice::Level>> ConnectedDevice::parts() const {
    // The map is ordered by part already.
    return {levels.begin(), levels.end()};
}

// Only three kinds have pictures of their own for the parts. The others share one case picture and
// have none for left or right.
std::optional<std::string_view> ConnectedDevice::symbol(Part part) const {
    if (part == Part::main) return kind.symbol();
    struct Pieces {
        ConnectedDeviceKindCase kind;
        std::string_view left, right, chargingCase;
    };
    static constexpr Pieces pieces[] = {
        {Kind::airpods, "airpod.left", "airpod.right", "airpods.chargingcase"},
        {Kind::airpods3, "airpod.gen3.left", "airpod.gen3.right", "airpods.gen3.chargingcase.wireless"},
        {Kind::airpodsPro, "airpodpro.left", "airpodpro.right", "airpodspro.chargingcase.wireless"},
    };
    for (const auto& row : pieces)
        if (row.kind == kind.value())
            return part == Part::left ? row.left : part == Part::right ? row.right : row.chargingCase;
    if (part == Part::chargingCase) return "earbuds.case";
    return std::nullopt;
}

}  // namespace pellucor::kit
