/*
 * Holds the titles and compound area details, the default layouts, and the conversion between snap
 * choices and their stored text. The enum wrappers look their details up by ordinal in two tables,
 * so table order is tied to enum order. A choice holds just a kind and an ordinal, which action()
 * and compound() turn back into a value for the titles, the storage text and the hash. Layout JSON
 * uses the same text form as a single choice, but drops entries it cannot parse where a single
 * choice throws.
 */
#include "layout/snap_area_layout.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "layout/hash_mix.h"
#include "layout/raw_value_json.h"

namespace pellucor {

namespace {

using nlohmann::json;
using A = WindowAction;
using D = SnapDirectional;
using O = ScreenOrientation;

template <typename T>
std::size_t index(T value) {
    return static_cast<std::size_t>(value.value());
}

struct DirectionalEntry {
    std::string_view title;
    bool corner;
};

// Rows follow the order of SnapDirectionalCase: left is the fourth case, so it reads row 3. A case
// added or moved there needs the same change here, since a list that is too short still compiles
// and leaves empty rows at the end.
constexpr std::array<DirectionalEntry, D::count> kDirectionals{{
    {"Top left corner", true},
    {"Top edge", false},
    {"Top right corner", true},
    {"Left edge", false},
    {"Right edge", false},
    {"Bottom left corner", true},
    {"Bottom edge", false},
    {"Bottom right corner", true},
}};

struct CompoundEntry {
    std::string_view shortTitle;
    std::string_view title;
    std::vector<WindowAction> actions;
    // directionals and orientations decide where SnapAreaChoice::options() offers the area; they
    // play no part in resolving a pointer position.
    std::vector<SnapDirectional> directionals;
    std::vector<ScreenOrientation> orientations;
};

// Built on the first call and then shared, which is why the accessors below can return references
// into it. Rows must stay in CompoundSnapAreaCase order: thirds is the third case and reads row 2.
const std::array<CompoundEntry, CompoundSnapArea::count>& compoundTable() {
    static const std::array<CompoundEntry, CompoundSnapArea::count> table{{
        {"Halves near corners",
         "Left half, top or bottom half near the corners",
         {A::leftHalf, A::topHalf, A::bottomHalf},
         {D::left},
         {O::portrait, O::landscape}},
        {"Halves near corners",
         "Right half, top or bottom half near the corners",
         {A::rightHalf, A::topHalf, A::bottomHalf},
         {D::right},
         {O::portrait, O::landscape}},
        {"Thirds",
         "Thirds, two-thirds toward the middle",
         {A::firstThird, A::centerThird, A::lastThird, A::firstTwoThirds, A::lastTwoThirds},
         {D::top, D::bottom},
         {O::landscape}},
        {"Thirds and halves",
         "Thirds, top or bottom half near the corners",
         {A::firstThird, A::centerThird, A::lastThird, A::topHalf, A::bottomHalf},
         {D::left, D::right},
         {O::portrait}},
        {"Left or right half",
         "Left or right half",
         {A::leftHalf, A::rightHalf},
         {D::top, D::bottom},
         {O::portrait, O::landscape}},
        {"Top sixths",
         "Top sixths from the corners, else maximise",
         {A::maximize, A::topLeftSixth, A::topCenterSixth, A::topRightSixth},
         {D::top},
         {O::landscape}},
        {"Bottom sixths",
         "Bottom sixths from the corners, else thirds",
         {A::firstThird, A::centerThird, A::lastThird, A::bottomLeftSixth, A::bottomCenterSixth, A::bottomRightSixth},
         {D::bottom},
         {O::landscape}},
        {"Fourths",
         "Fourths",
         {A::firstFourth, A::secondFourth, A::thirdFourth, A::lastFourth, A::firstThreeFourths, A::lastThreeFourths,
          A::centerHalf},
         {D::top, D::bottom},
         {O::landscape}},
        {"Top or bottom half", "Top or bottom half", {A::topHalf, A::bottomHalf}, {D::left, D::right}, {O::portrait}},
    }};
    return table;
}

constexpr std::string_view kActionPrefix = "action:";
constexpr std::string_view kCompoundPrefix = "compound:";

SnapAreaLayout makeLayout(std::initializer_list<std::pair<SnapDirectional, SnapAreaChoice>> entries) {
    SnapAreaLayout layout;
    for (const auto& [d, c] : entries)
        layout.setChoice(d, c);
    return layout;
}

}  // namespace

// SnapDirectional

std::string_view SnapDirectional::title() const { return kDirectionals[index(*this)].title; }
bool SnapDirectional::isCorner() const { return kDirectionals[index(*this)].corner; }

// ScreenOrientation

std::string_view ScreenOrientation::title() const { return value() == landscape ? "Landscape" : "Portrait"; }

// CompoundSnapArea

std::string_view CompoundSnapArea::shortTitle() const { return compoundTable()[index(*this)].shortTitle; }
std::string_view CompoundSnapArea::title() const { return compoundTable()[index(*this)].title; }
const std::vector<WindowAction>& CompoundSnapArea::actions() const { return compoundTable()[index(*this)].actions; }
const std::vector<SnapDirectional>& CompoundSnapArea::directionals() const {
    return compoundTable()[index(*this)].directionals;
}
const std::vector<ScreenOrientation>& CompoundSnapArea::orientations() const {
    return compoundTable()[index(*this)].orientations;
}

// SnapAreaChoice

std::optional<SnapAreaChoice> SnapAreaChoice::fromStorageValue(std::string_view text) {
    if (text == "none") return none();
    // The prefix decides which set of raw names applies: compound:thirds loses its nine-character
    // prefix and thirds is looked up. An unknown name gives nullopt rather than none, so callers
    // can tell bad text from a choice to do nothing.
    if (text.starts_with(kActionPrefix)) {
        if (auto action = WindowAction::fromRawValue(text.substr(kActionPrefix.size()))) return ofAction(*action);
        return std::nullopt;
    }
    if (text.starts_with(kCompoundPrefix)) {
        if (auto area = CompoundSnapArea::fromRawValue(text.substr(kCompoundPrefix.size()))) return ofCompound(*area);
    }
    return std::nullopt;
}

// A compound area is added only when both of its lists match: top in landscape gets thirds,
// halves, topSixths and fourths. Single actions are not filtered by place, so the same ones follow
// for each area.
std::vector<SnapAreaChoice> SnapAreaChoice::options(SnapDirectional directional, ScreenOrientation orientation) {
    std::vector<SnapAreaChoice> list{none()};
    for (CompoundSnapArea area : CompoundSnapArea::allCases()) {
        const auto& ds = area.directionals();
        const auto& os = area.orientations();
        if (std::find(ds.begin(), ds.end(), directional) != ds.end() &&
            std::find(os.begin(), os.end(), orientation) != os.end())
            list.push_back(ofCompound(area));
    }
    for (WindowAction action : WindowAction::allCases())
        if (action.isDragSnappable()) list.push_back(ofAction(action));
    return list;
}

// The meaning of value_ depends on kind_, so the kind is checked first: 2 is thirds for a compound
// choice but a position in the WindowAction list for an action. The lookup relies on allCases()
// being in ordinal order.
std::optional<WindowAction> SnapAreaChoice::action() const {
    if (kind_ != Kind::action) return std::nullopt;
    return WindowAction::allCases()[static_cast<std::size_t>(value_)];
}

std::optional<CompoundSnapArea> SnapAreaChoice::compound() const {
    if (kind_ != Kind::compound) return std::nullopt;
    return CompoundSnapArea::allCases()[static_cast<std::size_t>(value_)];
}

std::string_view SnapAreaChoice::title() const {
    switch (kind_) {
        case Kind::action:
            return action()->title();
        case Kind::compound:
            return compound()->shortTitle();
        case Kind::none:
            break;
    }
    return "Nothing";
}

// Writes the text that fromStorageValue reads back, so halves becomes compound:halves. Raw names
// are stored instead of ordinals, so reordering the enums leaves saved choices intact, whereas
// renaming a raw value makes them unreadable.
std::string SnapAreaChoice::storageValue() const {
    switch (kind_) {
        case Kind::action:
            return std::string(kActionPrefix) + std::string(action()->rawValue());
        case Kind::compound:
            return std::string(kCompoundPrefix) + std::string(compound()->rawValue());
        case Kind::none:
            break;
    }
    return "none";
}

// SnapAreaLayout

SnapAreaChoice SnapAreaLayout::choice(SnapDirectional directional) const {
    // find leaves the map unchanged, and a missing entry reads the same as a stored none. The two
    // still differ for ==, the hash and toJson.
    auto it = areas.find(directional);
    return it == areas.end() ? SnapAreaChoice::none() : it->second;
}

void SnapAreaLayout::setChoice(SnapDirectional directional, SnapAreaChoice choice) {
    areas.insert_or_assign(directional, choice);
}

const SnapAreaLayout& SnapAreaLayout::landscape() {
    using C = SnapAreaChoice;
    // Initialised once, on the first call, even when threads race for it. The reference is const,
    // so a caller that wants to change the defaults works on a copy.
    static const SnapAreaLayout layout = makeLayout({
        {D::topLeft, C::ofAction(A::topLeft)},
        {D::top, C::ofAction(A::maximize)},
        {D::topRight, C::ofAction(A::topRight)},
        {D::left, C::ofCompound(CompoundSnapArea::leftTopBottomHalf)},
        {D::right, C::ofCompound(CompoundSnapArea::rightTopBottomHalf)},
        {D::bottomLeft, C::ofAction(A::bottomLeft)},
        {D::bottom, C::ofCompound(CompoundSnapArea::thirds)},
        {D::bottomRight, C::ofAction(A::bottomRight)},
    });
    return layout;
}

// Differs from landscape() on three edges: both sides use portraitThirdsSide and the bottom uses
// halves, because thirds is offered in landscape alone.
const SnapAreaLayout& SnapAreaLayout::portrait() {
    using C = SnapAreaChoice;
    static const SnapAreaLayout layout = makeLayout({
        {D::topLeft, C::ofAction(A::topLeft)},
        {D::top, C::ofAction(A::maximize)},
        {D::topRight, C::ofAction(A::topRight)},
        {D::left, C::ofCompound(CompoundSnapArea::portraitThirdsSide)},
        {D::right, C::ofCompound(CompoundSnapArea::portraitThirdsSide)},
        {D::bottomLeft, C::ofAction(A::bottomLeft)},
        {D::bottom, C::ofCompound(CompoundSnapArea::halves)},
        {D::bottomRight, C::ofAction(A::bottomRight)},
    });
    return layout;
}

const SnapAreaLayout& SnapAreaLayout::standard(ScreenOrientation orientation) {
    return orientation == ScreenOrientation::landscape ? landscape() : portrait();
}

std::optional<SnapAreaLayout> SnapAreaLayout::fromJson(const json& j) {
    if (!j.is_object()) return std::nullopt;
    // All values are checked before anything is built, even under names that match no directional,
    // so a single number rejects the whole object. The check also lets get_ref below take a string
    // reference without throwing.
    for (const auto& [_, value] : j.items())
        if (!value.is_string()) return std::nullopt;
    // Unknown names are skipped, and a text that does not parse leaves its area without an entry,
    // so it reads as none. An empty object gives an empty layout, not nullopt.
    SnapAreaLayout layout;
    for (const auto& [name, value] : j.items()) {
        auto directional = SnapDirectional::fromRawValue(name);
        if (!directional) continue;
        if (auto choice = SnapAreaChoice::fromStorageValue(value.get_ref<const std::string&>()))
            layout.setChoice(*directional, *choice);
    }
    return layout;
}

json SnapAreaLayout::toJson() const {
    // Starting from an object matters for an empty layout: a default json would be null, which
    // fromJson rejects.
    json j = json::object();
    for (const auto& [d, c] : areas)
        j[std::string(d.rawValue())] = c.storageValue();
    return j;
}

// JSON

void to_json(json& j, const SnapAreaChoice& choice) { j = choice.storageValue(); }

// Both checks throw before the assignment at the end, so a failed read leaves the target as it
// was.
void from_json(const json& j, SnapAreaChoice& choice) {
    if (!j.is_string()) throw json::type_error::create(302, "a snap area must be a string", &j);
    const auto& text = j.get_ref<const std::string&>();
    auto parsed = SnapAreaChoice::fromStorageValue(text);
    if (!parsed) throw SnapAreaChoice::DecodingError("Unknown snap area " + text);
    choice = *parsed;
}

void to_json(json& j, SnapDirectional directional) { j = directional.rawValue(); }
void from_json(const json& j, SnapDirectional& directional) {
    directional = rawValueFromJson<SnapDirectional>(j, "SnapDirectional");
}
void to_json(json& j, ScreenOrientation orientation) { j = orientation.rawValue(); }
void from_json(const json& j, ScreenOrientation& orientation) {
    orientation = rawValueFromJson<ScreenOrientation>(j, "ScreenOrientation");
}
void to_json(json& j, CompoundSnapArea area) { j = area.rawValue(); }
void from_json(const json& j, CompoundSnapArea& area) {
    area = rawValueFromJson<CompoundSnapArea>(j, "CompoundSnapArea");
}

}  // namespace pellucor

// The kind goes in first, so an action and a compound area with the same raw name do not feed
// identical input. At most one of the two ifs runs, and for none neither does.
std::size_t std::hash<pellucor::SnapAreaChoice>::operator()(const pellucor::SnapAreaChoice& choice) const noexcept {
    std::size_t seed = std::hash<int>{}(static_cast<int>(choice.kind()));
    if (auto a = choice.action()) pellucor::hashMix(seed, std::hash<std::string_view>{}(a->rawValue()));
    if (auto c = choice.compound()) pellucor::hashMix(seed, std::hash<std::string_view>{}(c->rawValue()));
    return seed;
}

// A stored none is mixed in like any other entry, in keeping with ==, which tells it apart from a
// missing one.
std::size_t std::hash<pellucor::SnapAreaLayout>::operator()(const pellucor::SnapAreaLayout& layout) const noexcept {
    // The map is ordered by key, so equal layouts feed the same sequence.
    std::size_t seed = layout.areas.size();
    for (const auto& [d, c] : layout.areas) {
        pellucor::hashMix(seed, std::hash<pellucor::SnapDirectional>{}(d));
        pellucor::hashMix(seed, std::hash<pellucor::SnapAreaChoice>{}(c));
    }
    return seed;
}
