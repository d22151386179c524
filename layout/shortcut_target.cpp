#include "layout/shortcut_target.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "layout/hash_mix.h"
#include "layout/raw_value_json.h"

namespace pellucor {
namespace {

struct TodoInfo {
    std::string_view title;
    std::string_view detail;
    KeyCode key;
};

// Indexed by ordinal.
constexpr std::array<TodoInfo, TodoCommand::rawValues.size()> kTodo{{
    {"Todo mode on or off", "Turns Todo mode on or off. Works once a Todo app is chosen.", KeyCode::b},
    {"Fit windows around Todo",
     "Puts the Todo app back in its strip and moves other windows out of it. Works while Todo mode is on.", KeyCode::n},
}};

// Raw modifier bits. The table below builds on them: 7 is these plus 4 for shift, and 11 is these
// plus 8 for command.
constexpr std::int64_t kControlOption = 3;

// One row of the recommended shortcuts, kept as raw numbers until a shortcut is asked for. The
// separate flag means no key number has to be reserved for "no shortcut". A row left out at the
// end of the table would still compile, zero-filled with the flag false, and so read as a shortcut
// with key 0.
struct Recommended {
    std::uint32_t key;
    std::int64_t modifiers;
    bool none;
};

constexpr Recommended kNone{0, 0, true};
// Covers the usual row, a key with control and option. Rows that need further modifiers are
// written out in full.
constexpr Recommended co(std::uint32_t key) { return {key, kControlOption, false}; }

// Indexed by WindowAction ordinal.
constexpr std::array<Recommended, WindowAction::count> kRecommended{{
    co(123),           // leftHalf
    co(124),           // rightHalf
    kNone,             // centerHalf
    co(126),           // topHalf
    co(125),           // bottomHalf
    co(32),            // topLeft
    co(34),            // topRight
    co(38),            // bottomLeft
    co(40),            // bottomRight
    co(2),             // firstThird
    co(3),             // centerThird
    co(5),             // lastThird
    co(14),            // firstTwoThirds
    co(15),            // centerTwoThirds
    co(17),            // lastTwoThirds
    kNone,             // firstFourth
    kNone,             // secondFourth
    kNone,             // thirdFourth
    kNone,             // lastFourth
    kNone,             // firstThreeFourths
    kNone,             // centerThreeFourths
    kNone,             // lastThreeFourths
    kNone,             // topLeftSixth
    kNone,             // topCenterSixth
    kNone,             // topRightSixth
    kNone,             // bottomLeftSixth
    kNone,             // bottomCenterSixth
    kNone,             // bottomRightSixth
    co(36),            // maximize
    kNone,             // almostMaximize
    {126, 7, false},   // maximizeHeight: shift keeps it apart from topHalf
    kNone,             // maximizeWidth
    co(24),            // larger
    co(27),            // smaller
    co(8),             // center
    co(51),            // restore
    kNone,             // moveLeft
    kNone,             // moveRight
    kNone,             // moveUp
    kNone,             // moveDown
    {124, 11, false},  // nextDisplay: command keeps it apart from the halves
    {123, 11, false},  // previousDisplay
}};

}  // namespace

// TodoCommand

std::string_view TodoCommand::title() const { return kTodo[ordinal()].title; }
std::string_view TodoCommand::detail() const { return kTodo[ordinal()].detail; }
KeyShortcut TodoCommand::defaultShortcut() const {
    return {kTodo[ordinal()].key, KeyModifiers::fromRaw(kControlOption)};
}

// WindowAction's recommended shortcut lives here, beside the table it reads.

std::optional<KeyShortcut> WindowAction::defaultShortcut() const {
    const Recommended& row = kRecommended[ordinal()];
    // The flag has to be tested before the key is used, since kNone carries key 0 as mere filler.
    if (row.none) return std::nullopt;
    return KeyShortcut{KeyCode(row.key), KeyModifiers::fromRaw(row.modifiers)};
}

// ShortcutTarget

ShortcutTarget ShortcutTarget::layout(std::string layoutID) {
    // The in_place tag selects the private constructor that takes a finished payload. The id is
    // not checked: an empty one can be built here, but its raw value "layout:" is refused by
    // fromRawValue().
    return ShortcutTarget(std::in_place, Payload(Layout{std::move(layoutID)}));
}
ShortcutTarget ShortcutTarget::sizePicker() { return ShortcutTarget(std::in_place, Payload(SizePicker{})); }

// Built once on the first call, and the returned reference stays valid afterwards. Layout targets
// are left out because their ids are not a fixed set.
const std::vector<ShortcutTarget>& ShortcutTarget::all() {
    static const std::vector<ShortcutTarget> targets = [] {
        std::vector<ShortcutTarget> list;
        list.reserve(WindowAction::count + 3);
        for (WindowAction action : WindowAction::allCases())
            list.emplace_back(action);
        for (TodoCommand command : TodoCommand::allCases())
            list.emplace_back(command);
        list.push_back(sizePicker());
        return list;
    }();
    return targets;
}

// Fixed names are tried before the layout prefix, and text that matches nothing gives none.
// Everything after the first prefix is the id, unchanged: "layout:ab" gives "ab", and
// "layout:layout:x" gives "layout:x".
std::optional<ShortcutTarget> ShortcutTarget::fromRawValue(std::string_view text) {
    if (auto action = WindowAction::fromRawValue(text)) return ShortcutTarget(*action);
    if (auto command = TodoCommand::fromRawValue(text)) return ShortcutTarget(*command);
    if (text == sizePickerName) return sizePicker();
    // The strict size comparison rejects a bare "layout:", which would name no layout.
    if (text.size() > layoutPrefix.size() && text.starts_with(layoutPrefix)) {
        return layout(std::string(text.substr(layoutPrefix.size())));
    }
    return std::nullopt;
}

// Relies on the order of the alternatives in Payload. Reordering that variant means changing these
// numbers too.
ShortcutTarget::Kind ShortcutTarget::kind() const {
    switch (payload_.index()) {
        case 0:
            return Kind::action;
        case 1:
            return Kind::todo;
        case 2:
            return Kind::layout;
        default:
            return Kind::sizePicker;
    }
}

// Inverse of fromRawValue() for each target except a layout with an empty id.
std::string ShortcutTarget::rawValue() const {
    if (auto* a = std::get_if<WindowAction>(&payload_)) return std::string(a->rawValue());
    if (auto* c = std::get_if<TodoCommand>(&payload_)) return std::string(c->rawValue());
    if (auto* l = std::get_if<Layout>(&payload_)) return std::string(layoutPrefix) + l->id;
    return std::string(sizePickerName);
}

// Every layout gets the same generic title, since a target carries only the layout's id and not
// its name.
std::string_view ShortcutTarget::title() const {
    if (auto* a = std::get_if<WindowAction>(&payload_)) return a->title();
    if (auto* c = std::get_if<TodoCommand>(&payload_)) return c->title();
    if (std::holds_alternative<Layout>(payload_)) return "Layout";
    return "Size picker";
}

std::optional<WindowAction> ShortcutTarget::action() const {
    if (auto* a = std::get_if<WindowAction>(&payload_)) return *a;
    return std::nullopt;
}

std::optional<TodoCommand> ShortcutTarget::todoCommand() const {
    if (auto* c = std::get_if<TodoCommand>(&payload_)) return *c;
    return std::nullopt;
}

std::optional<std::string> ShortcutTarget::layoutID() const {
    if (auto* l = std::get_if<Layout>(&payload_)) return l->id;
    return std::nullopt;
}

// Layouts fall through to none: only the built-in targets have a recommendation, and some window
// actions have none either.
std::optional<KeyShortcut> ShortcutTarget::defaultShortcut() const {
    if (auto* a = std::get_if<WindowAction>(&payload_)) return a->defaultShortcut();
    if (auto* c = std::get_if<TodoCommand>(&payload_)) return c->defaultShortcut();
    if (std::holds_alternative<SizePicker>(payload_)) {
        return KeyShortcut{KeyCode::space, KeyModifiers::fromRaw(kControlOption)};
    }
    return std::nullopt;
}

std::ostream& operator<<(std::ostream& os, const ShortcutTarget& target) { return os << target.rawValue(); }

}  // namespace pellucor

// Returning the value, rather than filling in a reference, is the form nlohmann::json offers for
// types that need not be default-constructible.
pellucor::TodoCommand nlohmann::adl_serializer<pellucor::TodoCommand>::from_json(const nlohmann::json& j) {
    return pellucor::rawValueFromJson<pellucor::TodoCommand>(j, "Todo command");
}

void nlohmann::adl_serializer<pellucor::TodoCommand>::to_json(nlohmann::json& j, pellucor::TodoCommand command) {
    j = std::string(command.rawValue());
}

// Mixes a case number and then the payload's text, so that the same text under two kinds gives
// different input. These numbers are separate from the variant's index: a layout is index 2 there
// but case 3 here.
std::size_t std::hash<pellucor::ShortcutTarget>::operator()(const pellucor::ShortcutTarget& target) const noexcept {
    using Kind = pellucor::ShortcutTarget::Kind;
    // Case numbers of the hash put the size picker before layouts.
    std::size_t h = 0;
    switch (target.kind()) {
        case Kind::action:
            pellucor::hashMix(h, std::size_t{0});
            // The kind has just been tested, so the optional is known to hold a value. The same
            // goes for the dereferences in the cases below.
            pellucor::hashMix(h, target.action()->rawValue());
            break;
        case Kind::todo:
            pellucor::hashMix(h, std::size_t{1});
            pellucor::hashMix(h, target.todoCommand()->rawValue());
            break;
        case Kind::sizePicker:
            // The case number alone: the size picker has no payload.
            pellucor::hashMix(h, std::size_t{2});
            break;
        case Kind::layout:
            pellucor::hashMix(h, std::size_t{3});
            pellucor::hashMix(h, *target.layoutID());
            break;
    }
    return h;
}
