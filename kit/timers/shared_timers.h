#pragma once

// The shared "timers" document: standalone timers (at most four) and one
// timer per widget of a sibling application, in one list. Every change is
// one locked update of the document applying an operation below to the
// value just re-read; operations take the current time as an argument. Read
// leniently: only a value that is no object is unreadable, a timer without
// a UUID id is dropped and so is one that is not valid.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kit/shared/shared_document.h"
#include "kit/shared/vesk_widget_record.h"
#include "kit/timers/day_timeline.h"
#include "kit/timers/shared_timer.h"
#include "platform/foundation/user_defaults.h"

namespace pellucor::kit {

class SharedTimers {
  public:
    static constexpr std::string_view documentName = "timers";
    static constexpr std::int64_t currentVersion = 1;
    static constexpr double finishedRetention = 3600;
    static constexpr std::size_t maxStandalone = 4;

    // The siblings whose older timers are merged in once.
    enum class App { vesk, talmir };
    static std::string_view rawValue(App app);

    std::int64_t version = currentVersion;
    std::vector<SharedTimer> timers;
    std::vector<std::string> imported;

    SharedTimers() = default;
    SharedTimers(std::vector<SharedTimer> timers, std::vector<std::string> imported)
        : timers(std::move(timers)), imported(std::move(imported)) {}

    static std::optional<SharedTimers> fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const SharedTimers&, const SharedTimers&) = default;

    using Reader = std::function<std::vector<SharedTimer>()>;
    // Opens the document and runs this application's one-time import in
    // its first update.
    static std::shared_ptr<SharedDocument<SharedTimers>> makeDocument(App app, Reader reader = {});

    const SharedTimer* timer(const platform::UUID& id) const;
    const SharedTimer* timerForWidget(const platform::UUID& widget) const;
    bool modify(const platform::UUID& id, const std::function<bool(SharedTimer&)>& change);
    void remove(const platform::UUID& id);
    std::vector<SharedTimer> standaloneTimers() const;
    bool canAddStandalone() const;
    std::optional<SharedTimer> addStandalone(std::optional<std::string> label, double duration, platform::Date now,
                                             std::optional<platform::UUID> replacing, double maximum);
    // The ids marked finished, in list order; `among` limits the candidates.
    std::vector<platform::UUID> finishDue(platform::Date now, std::optional<std::string> ringer,
                                          const std::optional<std::set<platform::UUID>>& among = std::nullopt);
    std::vector<SharedTimer> live(platform::Date now) const;
    bool pruneStandalone(platform::Date now);
    static std::vector<SharedTimer> ordered(std::vector<SharedTimer> timers);
    std::vector<SharedTimer> visible(platform::Date now, std::int64_t limit) const;
    std::optional<SharedTimer> primary(const std::optional<platform::UUID>& preferred, platform::Date now) const;
    // This program's name as the ringer and importer know it.
    static std::string currentApp();

    // The forecast: when the value next changes by itself, and the states it
    // passes through from `start` to `end` if nobody touches it.
    std::optional<platform::Date> nextChange(platform::Date after) const;
    std::vector<DayTimeline::Moment<SharedTimers>> timeline(platform::Date start, platform::Date end,
                                                            std::int64_t limit) const;

    // The one-time import of a sibling's older timers.
    void importLegacy(App app, const Reader& reader);
    static std::vector<SharedTimer> legacyTimers(App app, const platform::UserDefaults& defaults, platform::Date now);
    static std::vector<SharedTimer> decodeLegacy(const std::optional<std::string>& veskWidgets,
                                                 const std::optional<std::string>& talmirTimers, platform::Date now);
    static std::optional<SharedTimer> timerFromVeskRun(std::string_view run, const VeskWidgetRecord& widget,
                                                       platform::Date now);
    // Adds the new ids and keeps the newest timer of each widget, oldest
    // first.
    void merge(const std::vector<SharedTimer>& incoming);
};

}  // namespace pellucor::kit
