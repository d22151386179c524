#pragma once

// One keep-awake session shared by the maker's applications in the
// "keepawake" document: the display or the Mac kept from idle sleep, with
// or without an end. Each application's share mirrors the stored session,
// ends a timed one on time and drops one from before the last restart; the
// owner holds a power assertion to match (KeepAwakeHold). Read leniently:
// every field falls back on its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/dev/activity/pellucor_activity.h"
#include "kit/shared/shared_document.h"
#include "layout/raw_value_enum.h"
#include "platform/desktop/power_assertions.h"
#include "platform/foundation/date.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/published.h"
#include "platform/foundation/run_loop.h"

namespace pellucor::kit {

enum class KeepAwakeModeCase : std::uint8_t { display, system };

class KeepAwakeMode : public RawValueEnum<KeepAwakeMode, KeepAwakeModeCase> {
  public:
    using RawValueEnum::RawValueEnum;
    using enum KeepAwakeModeCase;
    static constexpr auto rawValues = rawValueTable<KeepAwakeModeCase>({{display, "display"}, {system, "system"}});
};

struct SharedKeepAwake {
    using Mode = KeepAwakeMode;
    static constexpr std::string_view documentName = "keepawake";
    static constexpr std::int64_t currentVersion = 1;
    // Boot times read by two applications agree within this.
    static constexpr double bootTolerance = 60;

    struct Session {
        Mode mode = Mode::display;
        std::optional<std::int64_t> minutes;
        std::optional<platform::Date> until;
        platform::Date startedAt = platform::Date::distantPast();
        platform::Date bootTime = platform::Date::distantPast();

        // None when `minutes` × 60 does not fit: such a session is refused.
        static std::optional<Session> make(std::optional<std::int64_t> minutes, Mode mode, platform::Date startedAt,
                                           platform::Date bootTime);
        bool isLive(platform::Date now, std::optional<platform::Date> bootTime) const;
        friend bool operator==(const Session&, const Session&) = default;
    };

    std::int64_t version = currentVersion;
    std::optional<Session> session;

    static std::optional<SharedKeepAwake> fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const SharedKeepAwake&, const SharedKeepAwake&) = default;
};

class KeepAwakeShare : public std::enable_shared_from_this<KeepAwakeShare> {
  public:
    static constexpr double endDelay = 0.1;
    static constexpr double endTolerance = 0.5;

    struct Dependencies {
        std::function<platform::Date()> now = [] { return platform::Date::now(); };
        std::function<std::optional<platform::Date>()> bootTime = currentBootTime;
        // Whether another of the maker's applications runs.
        std::function<bool()> familyRunning = isFamilyRunning;
        PellucorActivity* activity = nullptr;  // the shared one when none
    };
    using ChangeHandler = std::function<void(const std::optional<SharedKeepAwake::Session>&)>;

    static std::shared_ptr<KeepAwakeShare> make();
    static std::shared_ptr<KeepAwakeShare> make(Dependencies dependencies);
    ~KeepAwakeShare();
    KeepAwakeShare(const KeepAwakeShare&) = delete;
    KeepAwakeShare& operator=(const KeepAwakeShare&) = delete;

    // The boot of this Mac (the process's boot reader), none when unreadable.
    static std::optional<platform::Date> currentBootTime();
    static bool isFamilyRunning();

    platform::Published<std::optional<SharedKeepAwake::Session>>& session() { return session_; }
    ChangeHandler onChange;

    // None, with nothing stored, when the minutes are beyond any clock;
    // else what the store made of it.
    std::optional<SharedDocumentOutcome> start(std::optional<std::int64_t> minutes, SharedKeepAwake::Mode mode);
    void setMode(SharedKeepAwake::Mode mode);
    SharedDocumentOutcome stop();
    void stopUnlessFamilyRunning();
    void refresh() { sync(); }
    void clockChanged();

    const platform::Timer& endTimer() const { return endTimer_; }
    SharedDocument<SharedKeepAwake>& document() { return *document_; }

  private:
    explicit KeepAwakeShare(Dependencies dependencies) : dependencies_(std::move(dependencies)) {}
    void open();
    void sync();
    void scheduleEnd(std::optional<platform::Date> end);
    bool isLive(const SharedKeepAwake::Session& session) const;

    Dependencies dependencies_;
    std::shared_ptr<SharedDocument<SharedKeepAwake>> document_;
    platform::Published<std::optional<SharedKeepAwake::Session>> session_;
    platform::Timer endTimer_;
    std::optional<platform::Date> endsAt_;
    std::optional<platform::NotificationCenter::Token> clockObserver_;
};

// The one power assertion an application holds for a keep-awake mode.
class KeepAwakeHold {
  public:
    static constexpr int level = 255;

    explicit KeepAwakeHold(std::string name,
                           platform::PowerAssertions& assertions = platform::PowerAssertions::shared())
        : name_(std::move(name)), assertions_(assertions) {}

    // True when what was asked is held (none: nothing); false when refused.
    bool hold(std::optional<SharedKeepAwake::Mode> mode);
    void release();
    bool isHolding() const { return held_.has_value(); }
    // Why the system refused the last hold asked for, as a sentence.
    std::string refusal() const { return assertions_.lastRefusal(); }

    const std::string& name() const { return name_; }
    std::optional<SharedKeepAwake::Mode> held() const { return held_; }
    bool isReal() const { return isReal_; }
    bool pretends() const { return pretends_; }
    void setPretends(bool pretends);

  private:
    std::string name_;
    platform::PowerAssertions& assertions_;
    std::optional<SharedKeepAwake::Mode> held_;
    bool isReal_ = false;
    bool pretends_ = false;
    std::uint32_t assertion_ = 0;
};

}  // namespace pellucor::kit
