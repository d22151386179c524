/*
 * Checks which notices follow a change in the accessory power sources. A fake source holds the
 * current snapshot and the change callback; setting new levels replaces the snapshot and calls
 * back. The notices object compares it with what it saw before and posts by name, and the
 * registered handlers record the names once the main loop is drained.
 */
#include "platform/desktop/accessory_power_notices.h"

#include <gtest/gtest.h>

#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::platform {
namespace {

// Accessory sources that change when the test says so.
class ChangingSources : public PowerSources {
  public:
    std::optional<PowerSourcesSnapshot> copyInfo() const override { return std::nullopt; }
    std::optional<PowerSourcesSnapshot> copyAccessories() const override { return snapshot; }
    std::optional<PropertyValue> externalPowerAdapterDetails() const override { return std::nullopt; }
    // Holds one callback at a time. Ending the subscription clears it, which lets the test see
    // that the notices object has let go; the subscription refers to this object, so it must not
    // outlive it.
    std::optional<Subscription> notifyOnChange(std::function<void()> callback) override {
        if (!notices) return std::nullopt;
        changed = std::move(callback);
        return Subscription([this] { changed = nullptr; });
    }
    // The snapshot is replaced before the callback runs, because the listener reads it through
    // copyAccessories(). With nobody subscribed, only the snapshot changes, which is how the
    // starting state is laid down.
    void set(std::vector<std::pair<std::string, std::int64_t>> levels) {
        snapshot.descriptions.clear();
        for (const auto& [name, percent] : levels)
            snapshot.descriptions.emplace_back(
                PropertyValue(PropertyDictionary{{"Name", PropertyValue(name)}, {"Current Capacity", percent}}));
        if (changed) changed();
    }

    PowerSourcesSnapshot snapshot;
    std::function<void()> changed;
    bool notices = true;
};

TEST(AccessoryPowerNoticesTest, PostsAttachForNewSourcesAndSourceForAnyChange) {
    VirtualMainLoop loop;
    SystemNotify notify;
    std::vector<std::string> posted;
    for (const char* name : {kAccessoryPowerSourceNotification, kAccessoryPowerSourceAttachNotification})
        notify.registerDispatch(name, [&posted, name] { posted.push_back(name); });
    auto sources = std::make_shared<ChangingSources>();
    // This must precede start(), so that Mouse at 50 is the state later changes are measured
    // against and the first row posts nothing.
    sources->set({{"Mouse", 50}});
    auto notices = AccessoryPowerNotices::start(sources, notify);
    ASSERT_TRUE(notices);

    // Each row: the accessories after a change, and the notices it posts.
    struct Step {
        std::vector<std::pair<std::string, std::int64_t>> levels;
        std::vector<std::string> notices;
    };
    const std::string source = kAccessoryPowerSourceNotification;
    const std::string attach = kAccessoryPowerSourceAttachNotification;
    // Each row continues from the one before. A second Mouse counts as new although the name is
    // known, so names alone can't decide what was attached; when both kinds of notice are due,
    // attach comes first.
    for (const auto& step : std::vector<Step>{
             {{{"Mouse", 50}}, {}},                                                 // nothing changed
             {{{"Mouse", 45}}, {source}},                                           // a level
             {{{"Mouse", 45}, {"Keyboard", 90}}, {attach, source}},                 // one more
             {{{"Mouse", 45}, {"Keyboard", 90}, {"Mouse", 10}}, {attach, source}},  // a second of a name
             {{{"Keyboard", 90}}, {source}},                                        // two go
         }) {
        posted.clear();
        sources->set(step.levels);
        // The notices' handlers run on the main loop.
        loop.drain();
        EXPECT_EQ(posted, step.notices) << step.levels.size();
    }

    notices.reset();
    EXPECT_FALSE(sources->changed);
    // Sources that offer no change notices make start() return nothing.
    sources->notices = false;
    EXPECT_FALSE(AccessoryPowerNotices::start(sources, notify));
}

}  // namespace
}  // namespace pellucor::platform
