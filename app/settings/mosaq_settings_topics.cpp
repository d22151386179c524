/*
 * Holds the looks of the General topics and the behaviour of the snap topic. Looks are read by
 * ordinal from a constant table, with colours resolved once on first use. A snap topic answers its
 * queries, its id and its hash from one optional area, whose absence means snapping in general.
 */
#include "app/settings/mosaq_settings_topics.h"

#include <array>

#include "kit/ui/house.h"

namespace pellucor {

namespace {

struct GeneralTopicLook {
    std::string_view title;
    std::string_view symbol;
    std::optional<unsigned> tint;  // 0xRRGGBB; none: the kit's accent
};

// In case order.
constexpr std::array<GeneralTopicLook, 10> generalTopicLooks{{
    {"Pellucor Mosaq", "rectangle.split.2x2", std::nullopt},
    {"Accessibility", "hand.raised.fill", 0x2F7DE1},
    {"Stage Manager", "rectangle.3.offgrid", 0x6E56CF},
    {"macOS tiling", "rectangle.split.2x1.slash", 0xA855F7},
    {"Pressing again", "arrow.triangle.2.circlepath", 0x12A594},
    {"Move from anywhere", "arrow.up.and.down.and.arrow.left.and.right", 0x4F5BD5},
    {"Todo mode", "checklist", 0xE0567A},
    {"Open at login", "power", 0x30A46C},
    {"Menu bar icon", "menubar.rectangle", 0x646D7A},
    {"Welcome", "hand.wave", 0x0EA5E9},
}};
// Guards the number of rows, not their order, so a new topic needs its row at the matching
// position.
static_assert(generalTopicLooks.size() == MosaqGeneralTopic::rawValues.size());

}  // namespace

std::string_view topicTitle(MosaqGeneralTopic topic) { return generalTopicLooks[topic.ordinal()].title; }

std::string_view topicSymbol(MosaqGeneralTopic topic) { return generalTopicLooks[topic.ordinal()].symbol; }

const platform::ui::Color& topicTint(MosaqGeneralTopic topic) {
    static const auto tints = [] {
        std::array<platform::ui::Color, generalTopicLooks.size()> colors;
        for (std::size_t index = 0; index < colors.size(); ++index) {
            const auto& tint = generalTopicLooks[index].tint;
            // Row 0 has no tint and takes the accent; row 1 becomes the colour 0x2F7DE1.
            colors[index] = tint ? platform::ui::Color::hex(*tint) : House::accent();
        }
        return colors;
    }();
    return tints[topic.ordinal()];
}

// Orientation and edge live in the same optional, so both are present or both are absent.
std::optional<ScreenOrientation> MosaqSnapTopic::orientation() const {
    if (!area_) return std::nullopt;
    return area_->orientation;
}

std::optional<SnapDirectional> MosaqSnapTopic::edge() const {
    if (!area_) return std::nullopt;
    return area_->edge;
}

// An area's id has a hyphen and the general one has none, so the two kinds cannot collide.
std::string MosaqSnapTopic::id() const {
    if (!area_) return "snapping";
    return std::string(area_->orientation.rawValue()) + "-" + std::string(area_->edge.rawValue());
}

}  // namespace pellucor

// Uses the same state that equality compares, so equal topics hash alike. Multiplying by 31
// between fields makes their order count, and unsigned overflow merely wraps.
std::size_t std::hash<pellucor::MosaqSnapTopic>::operator()(const pellucor::MosaqSnapTopic& topic) const noexcept {
    std::size_t seed = std::hash<bool>{}(topic.isSnapping());
    if (const auto orientation = topic.orientation()) {
        seed = seed * 31 + std::hash<pellucor::ScreenOrientation>{}(*orientation);
        // The edge is dereferenced unchecked because a present orientation implies a present edge.
        seed = seed * 31 + std::hash<pellucor::SnapDirectional>{}(*topic.edge());
    }
    return seed;
}
