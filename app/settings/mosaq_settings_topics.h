#pragma once

// The entries the list columns of the General, Look, About and Snap Areas
// sections offer (the General topics are the core's, with their looks here). The Shortcuts, Apps and Layouts sections
// choose by values of their own (a shortcut target, a bundle identifier, a layout id).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/settings_place.h"
#include "layout/raw_value_enum.h"
#include "layout/snap_area_layout.h"
#include "platform/ui/color.h"

namespace pellucor {

// How the General section's topics look in its list column and page heads.
std::string_view topicTitle(MosaqGeneralTopic topic);
std::string_view topicSymbol(MosaqGeneralTopic topic);
const platform::ui::Color& topicTint(MosaqGeneralTopic topic);

enum class MosaqLookTopicCase : std::uint8_t { moves, preview, gaps };

class MosaqLookTopic : public RawValueEnum<MosaqLookTopic, MosaqLookTopicCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum MosaqLookTopicCase;
    static constexpr auto rawValues =
        rawValueTable<MosaqLookTopicCase>({{moves, "moves"}, {preview, "preview"}, {gaps, "gaps"}});
};

enum class MosaqAboutTopicCase : std::uint8_t { app, updates, privacy, software, family };

class MosaqAboutTopic : public RawValueEnum<MosaqAboutTopic, MosaqAboutTopicCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum MosaqAboutTopicCase;
    static constexpr auto rawValues = rawValueTable<MosaqAboutTopicCase>({
        {app, "app"},
        {updates, "updates"},
        {privacy, "privacy"},
        {software, "software"},
        {family, "family"},
    });
};

// Snapping in general, or the snap area of one orientation at one edge or
// corner. No raw value; `id` names it in place ids.
class MosaqSnapTopic {
  public:
    static MosaqSnapTopic snapping() { return MosaqSnapTopic(); }
    static MosaqSnapTopic area(ScreenOrientation orientation, SnapDirectional edge) {
        return MosaqSnapTopic(Area{orientation, edge});
    }

    bool isSnapping() const { return !area_.has_value(); }
    std::optional<ScreenOrientation> orientation() const;
    std::optional<SnapDirectional> edge() const;
    // "snapping", or orientation "-" edge ("portrait-bottomRight").
    std::string id() const;

    friend bool operator==(const MosaqSnapTopic&, const MosaqSnapTopic&) = default;

  private:
    struct Area {
        ScreenOrientation orientation;
        SnapDirectional edge;
        friend bool operator==(const Area&, const Area&) = default;
    };
    MosaqSnapTopic() = default;
    explicit MosaqSnapTopic(Area area) : area_(area) {}

    std::optional<Area> area_;
};

}  // namespace pellucor

template <>
struct std::hash<pellucor::MosaqSnapTopic> {
    std::size_t operator()(const pellucor::MosaqSnapTopic& topic) const noexcept;
};
