/*
 * Sorts an accessory into a kind and picks the labels, symbols and parts that stand for it. Two
 * rule tables drive the sorting: fragments of the name are tried first, then the whole category,
 * and some rules leave the choice open until it is known whether left or right pieces were
 * reported. The kind's ordinal then indexes one table of titles and symbols. An accessory sorts
 * its parts by role when it is built, and the part lookups scan that list.
 */
#include "kit/system/batteries/accessory_battery.h"

#include <algorithm>
#include <array>

#include "kit/system/batteries/lower_cased.h"

namespace pellucor::kit {

namespace {

using Kind = AccessoryBatteryKind;
using Role = AccessoryBattery::Part::Role;

struct KindLook {
    std::string_view title;
    std::string_view symbol;
};

// By ordinal.
constexpr std::array<KindLook, 13> looks = {{
    {"Earbuds", "airpods"},
    {"Earbuds", "airpodspro"},
    {"Headphones", "airpodsmax"},
    {"Earbuds", "earbuds"},
    {"Headphones", "headphones"},
    {"Mouse", "magicmouse"},
    {"Mouse", "computermouse"},
    {"Keyboard", "keyboard"},
    {"Keyboard", "keyboard"},
    {"Trackpad", "rectangle.and.hand.point.up.left"},
    {"Controller", "gamecontroller"},
    {"Speaker", "hifispeaker"},
    {"Accessory", "dot.radiowaves.left.and.right"},
}};
// Catches a kind added without a look, but not a wrong order: the rows must follow the order of
// the enumerators, because the ordinal is the index.
static_assert(looks.size() == std::tuple_size_v<decltype(Kind::rawValues)>);

// A kind, or "earbuds when left or right pieces were reported, else this".
struct Verdict {
    // Empty when the answer depends on the reported pieces; the other field is then the answer for
    // an accessory without left or right pieces.
    std::optional<AccessoryBatteryKindCase> kind;
    AccessoryBatteryKindCase withoutEarbuds;
};

constexpr Verdict is(AccessoryBatteryKindCase kind) { return {kind, kind}; }
constexpr Verdict earbudsOr(AccessoryBatteryKindCase kind) { return {std::nullopt, kind}; }

// Because the first match decides, a longer fragment has to stand before a shorter one it
// contains: with "mouse" ahead of "magic mouse", a Magic Mouse would come out as a plain mouse.
// Fragments must be in lower case, as the name is lowered before the search.
struct NameRule {
    std::string_view fragment;
    Verdict verdict;
};

// Tried in order on the lower-cased name; the first fragment found decides.
constexpr NameRule nameRules[] = {
    {"airpods max", is(Kind::airpodsMax)},
    {"airpods pro", is(Kind::airpodsPro)},
    {"airpods", is(Kind::airpods)},
    {"magic mouse", is(Kind::magicMouse)},
    {"magic keyboard", is(Kind::magicKeyboard)},
    {"magic trackpad", is(Kind::magicTrackpad)},
    {"mouse", is(Kind::mouse)},
    {"keyboard", is(Kind::keyboard)},
    {"trackpad", is(Kind::magicTrackpad)},
    {"controller", is(Kind::gameController)},
    {"gamepad", is(Kind::gameController)},
    {"buds", is(Kind::earbuds)},
    {"earbuds", is(Kind::earbuds)},
    {"headphones", earbudsOr(Kind::headphones)},
    {"beats", earbudsOr(Kind::headphones)},
    {"speaker", is(Kind::speaker)},
    {"homepod", is(Kind::speaker)},
};

struct CategoryRule {
    std::string_view category;
    Verdict verdict;
};

// Then the lower-cased category, compared whole.
constexpr CategoryRule categoryRules[] = {
    {"headset", earbudsOr(Kind::headphones)},
    {"headphones", earbudsOr(Kind::headphones)},
    {"mouse", is(Kind::mouse)},
    {"keyboard", is(Kind::keyboard)},
    {"trackpad", is(Kind::magicTrackpad)},
    {"gamecontroller", is(Kind::gameController)},
    {"game controller", is(Kind::gameController)},
    {"speaker", is(Kind::speaker)},
};

// For the "beats" rule this gives earbuds when a left or right piece was reported and headphones
// otherwise. A rule with a fixed kind ignores the pieces.
Kind decide(const Verdict& verdict, bool hasEarbuds) {
    if (verdict.kind) return *verdict.kind;
    return hasEarbuds ? Kind::earbuds : verdict.withoutEarbuds;
}

bool isEarbud(const AccessoryBattery::Part& part) { return part.role == Role::left || part.role == Role::right; }

}  // namespace

std::string_view AccessoryBatteryKind::title() const { return looks[static_cast<std::size_t>(ordinal())].title; }
std::string_view AccessoryBatteryKind::symbol() const { return looks[static_cast<std::size_t>(ordinal())].symbol; }

// The name outranks the category: "Magic Mouse" with the category "keyboard" is still a Magic
// Mouse. When neither table matches, left or right pieces make it earbuds, and anything else is
// `other`.
AccessoryBatteryKind AccessoryBatteryKind::of(std::string_view name, const std::optional<std::string>& category,
                                              bool hasEarbuds) {
    const std::string n = lowerCased(name);
    for (const auto& rule : nameRules)
        if (n.find(rule.fragment) != std::string::npos) return decide(rule.verdict, hasEarbuds);
    // A missing category becomes an empty string, which equals none of the rules, so the search
    // falls through to the last line.
    const std::string c = category ? lowerCased(*category) : std::string();
    for (const auto& rule : categoryRules)
        if (c == rule.category) return decide(rule.verdict, hasEarbuds);
    return decide(earbudsOr(Kind::other), hasEarbuds);
}

AccessoryBattery::Part::Part(Role role, std::int64_t percent, bool isCharging)
    : role(role), percent(std::clamp<std::int64_t>(percent, 0, 100)), isCharging(isCharging) {}

std::optional<Role> AccessoryBattery::Part::roleFromRawValue(std::int64_t value) {
    // The bounds are those of the Role enumerators, 0 to 3, and must grow with them; a new role
    // would otherwise be turned away here.
    if (value < 0 || value > 3) return std::nullopt;
    return static_cast<Role>(value);
}

std::optional<std::string_view> AccessoryBattery::Part::title(Role role) {
    switch (role) {
        case Role::left:
            return "Left";
        case Role::right:
            return "Right";
        case Role::chargingCase:
            return "Case";
        case Role::main:
            return std::nullopt;
    }
    return std::nullopt;
}

AccessoryBattery::AccessoryBattery(std::string id, std::string name, AccessoryBatteryKind kind, std::vector<Part> parts)
    : id(std::move(id)), name(std::move(name)), kind(kind), parts(std::move(parts)) {
    // Sorts the member, not the parameter of the same name, which has been moved from. Parts that
    // share a role keep the order they were given in.
    std::stable_sort(this->parts.begin(), this->parts.end(),
                     [](const Part& a, const Part& b) { return a.role < b.role; });
}

std::optional<AccessoryBattery::Part> AccessoryBattery::headline() const {
    std::optional<Part> emptiest;
    // The strict comparison lets the earlier part win a tie, so equal earbuds give the left one.
    // With left at 80 and right at 45, the right one is the headline even if the case is at 10.
    for (const auto& part : parts)
        if (isEarbud(part) && (!emptiest || part.percent < emptiest->percent)) emptiest = part;
    if (emptiest) return emptiest;
    for (const auto& part : parts)
        if (part.role == Role::main) return part;
    if (parts.empty()) return std::nullopt;
    // Reached when there is neither an earbud nor a main battery, such as when the case alone
    // reports.
    return parts.front();
}

std::vector<AccessoryBattery::Part> AccessoryBattery::earbuds() const {
    std::vector<Part> found;
    std::copy_if(parts.begin(), parts.end(), std::back_inserter(found), isEarbud);
    return found;
}

std::optional<AccessoryBattery::Part> AccessoryBattery::chargingCase() const {
    for (const auto& part : parts)
        if (part.role == Role::chargingCase) return part;
    return std::nullopt;
}

std::string_view accessoryPartSymbol(AccessoryBatteryKind kind, Role role) {
    if (role == Role::main) return kind.symbol();
    // The main role has already returned, so what is neither left nor right here is the case.
    if (kind == Kind::airpods)
        return role == Role::left ? "airpod.left" : role == Role::right ? "airpod.right" : "airpods.chargingcase";
    if (kind == Kind::airpodsPro)
        return role == Role::left    ? "airpodpro.left"
               : role == Role::right ? "airpodpro.right"
                                     : "airpodspro.chargingcase.wireless";
    // Other kinds have no symbols for single earbuds, so a left or right piece shows the symbol of
    // the whole accessory.
    return role == Role::chargingCase ? "earbuds.case" : kind.symbol();
}

}  // namespace pellucor::kit
