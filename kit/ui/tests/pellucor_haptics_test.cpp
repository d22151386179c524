/*
 * Drives the haptics through a fake loader, a virtual clock, a recording performer and a settable
 * current event, so each outcome can be read from counters and lists. A call to perform may stay
 * silent after a recent button or key event, play on the opened actuators, or fall back to the
 * performer. The tests tell these apart by whether actuations or performed has grown. Loading the
 * library and scanning for devices are counted separately, because they are repeated under
 * different conditions.
 */
#include "kit/ui/pellucor_haptics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "platform/foundation/clock.h"

namespace pellucor {
namespace {

using platform::DesktopEvent;
using platform::HapticPerformanceTime;
using platform::RecordingHapticPerformer;
using platform::VirtualClock;

// A trackpad library and registry of our own making.
struct FakeWorld {
    // When false, loadActuators reports that there is nothing to load.
    bool libraryPresent = true;
    std::vector<std::uint64_t> devices;
    std::map<std::uint64_t, std::int32_t> openStatus;     // 0 unless given
    std::map<std::uint64_t, std::int32_t> actuateStatus;  // 0 unless given
    // Atomic because perform is also called from several threads at once.
    std::atomic<int> loads = 0, scans = 0;
    // Guards actuations while callers are running; the tests read the list without it, once the
    // threads are joined or when there are none.
    std::mutex lock;
    std::vector<std::pair<std::uint64_t, std::int32_t>> actuations;
    std::vector<std::uint64_t> released;
};

// Keeps a reference to the world, and the functions it hands out keep a pointer to it, so the
// world must outlive both the loader and the haptics object.
class FakeLoader : public HapticsLoader {
  public:
    explicit FakeLoader(FakeWorld& world) : world_(world) {}
    std::optional<MultitouchActuatorFunctions> loadActuators() override {
        ++world_.loads;
        if (!world_.libraryPresent) return std::nullopt;
        FakeWorld* w = &world_;
        // An actuator is its device number, plus one so none is null.
        auto id = [](void* actuator) { return reinterpret_cast<std::uintptr_t>(actuator) - 1; };
        // Device 7 becomes the pointer value 8, and id turns it back into 7, so the lists below
        // hold device numbers.
        return MultitouchActuatorFunctions{
            [](std::uint64_t device) { return reinterpret_cast<void*>(device + 1); },
            [w, id](void* a) { return w->openStatus.count(id(a)) ? w->openStatus[id(a)] : 0; },
            [w, id](void* a, std::int32_t actuation, std::uint32_t, float, float) {
                std::lock_guard lock(w->lock);
                // Recorded before the status is looked up, so a refused actuation appears in the
                // list too.
                w->actuations.emplace_back(id(a), actuation);
                return w->actuateStatus.count(id(a)) ? w->actuateStatus[id(a)] : 0;
            },
            [w, id](void* a) { w->released.push_back(id(a)); }};
    }
    std::vector<std::uint64_t> multitouchDeviceIDs() override {
        ++world_.scans;
        return world_.devices;
    }

  private:
    FakeWorld& world_;
};

// The haptics member is declared last: it uses the members above it, which are built before it and
// destroyed after it. Its callback captures this, so the object must stay where it was created.
struct Haptics {
    FakeWorld world;
    VirtualClock clock{platform::Date(0), 100};
    RecordingHapticPerformer performer;
    std::optional<DesktopEvent> event;
    std::mutex eventLock;
    PellucorHaptics haptics{std::make_unique<FakeLoader>(world), performer, clock, [this] {
                                std::lock_guard lock(eventLock);
                                return event;
                            }};
};

TEST(PellucorHaptics, ButtonAndKeyEventsSilenceItForATenthOfASecond) {
    using T = DesktopEvent::Type;
    struct Case {
        T type;
        double age;
        bool silent;
    };
    // The limit lies between 0.099 and 0.125 seconds. Scrolling and moving do not silence it,
    // however recent they are.
    for (const Case& c :
         {Case{T::leftMouseDown, 0.05, true}, Case{T::rightMouseUp, 0.099, true}, Case{T::keyDown, 0.02, true},
          Case{T::leftMouseUp, 0.125, false}, Case{T::scrollWheel, 0.01, false}, Case{T::mouseMoved, 0.01, false}}) {
        Haptics h;
        h.world.devices = {7};
        // The timestamp is on the clock's uptime scale, so the age is the difference from the
        // uptime at the call.
        h.event = DesktopEvent{.type = c.type, .timestamp = h.clock.uptime() - c.age};
        h.haptics.perform(HapticPattern::alignment);
        EXPECT_EQ(h.world.actuations.empty(), c.silent) << int(c.type) << " " << c.age;
        // Silence means that nothing plays at all: a held-back pattern is not passed on to the
        // performer.
        EXPECT_TRUE(h.performer.performed().empty());
    }
}

TEST(PellucorHaptics, WithoutDevicesItFallsBackAndRescansEveryFiveSeconds) {
    Haptics h;
    h.haptics.perform(HapticPattern::levelChange);
    EXPECT_EQ(h.world.scans, 1);
    using P = std::pair<HapticPattern, HapticPerformanceTime>;
    // The performer plays the pattern itself, now.
    EXPECT_EQ(h.performer.performed(), (std::vector<P>{{HapticPattern::levelChange, HapticPerformanceTime::now}}));
    h.clock.advance(5);
    h.haptics.perform(HapticPattern::generic);
    // At exactly 5 seconds the registry is not asked yet; the wait has to be exceeded, as it is
    // after another 0.01.
    EXPECT_EQ(h.world.scans, 1);
    h.clock.advance(0.01);
    h.world.devices = {3};
    h.haptics.perform(HapticPattern::generic);
    EXPECT_EQ(h.world.scans, 2);
    // Device 3 with actuation 6, the number that the generic pattern maps to.
    EXPECT_EQ(h.world.actuations, (std::vector<std::pair<std::uint64_t, std::int32_t>>{{3, 6}}));
    // Once an actuator is open the registry is not asked again.
    h.clock.advance(60);
    h.haptics.perform(HapticPattern::alignment);
    EXPECT_EQ(h.world.scans, 2);
    // The two entries are the calls made before a device was found, at 0 and at 5 seconds.
    EXPECT_EQ(h.performer.performed().size(), 2u);
    EXPECT_EQ(h.world.loads, 1);
}

TEST(PellucorHaptics, EveryActuatorPlaysAndOneAcceptingIsEnough) {
    Haptics h;
    h.world.devices = {1, 2, 3};
    h.world.openStatus[2] = -1;     // cannot be opened: released and skipped
    h.world.actuateStatus[1] = -5;  // refuses, yet the next still plays
    // True because device 3 accepts, although device 1 refuses and device 2 could not be opened.
    EXPECT_TRUE(h.haptics.actuate(PellucorHaptics::actuationFor(HapticPattern::levelChange)));
    // In device order, with the refused attempt on 1 included. Device 2 was never opened and so
    // gets no actuation.
    EXPECT_EQ(h.world.actuations, (std::vector<std::pair<std::uint64_t, std::int32_t>>{{1, 4}, {3, 4}}));
    // A failed open releases the actuator; a refused actuation does not, so 1 is absent here.
    EXPECT_EQ(h.world.released, (std::vector<std::uint64_t>{2}));
    // A device gone since: its actuation fails and the performer plays instead.
    h.world.actuateStatus[3] = -1;
    // Device 1 still refuses and now 3 fails as well, so no actuator accepts and perform turns to
    // the performer.
    h.haptics.perform(HapticPattern::alignment);
    EXPECT_EQ(h.performer.performed().size(), 1u);
}

TEST(PellucorHaptics, WithoutTheLibraryOnlyThePerformerPlays) {
    Haptics h;
    h.world.libraryPresent = false;
    h.world.devices = {1};
    h.haptics.perform(HapticPattern::generic);
    h.haptics.perform(HapticPattern::alignment);
    // A failed load is remembered: the second call does not try again.
    EXPECT_EQ(h.world.loads, 1);
    // Without the library the registry is not even asked, although a device is listed there.
    EXPECT_EQ(h.world.scans, 0);
    EXPECT_EQ(h.performer.performed().size(), 2u);
    // This machine has no such library at all.
    EXPECT_FALSE(SystemHapticsLoader().loadActuators());
}

TEST(PellucorHaptics, CallersOnOtherThreadsShareOneScanAndOneList) {
    Haptics h;
    h.world.devices = {4};
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([&h] {
            for (int k = 0; k < 50; ++k)
                h.haptics.perform(HapticPattern::alignment);
        });
    // The callers must be finished before actuations is read without its lock.
    for (auto& t : callers)
        t.join();
    EXPECT_EQ(h.world.scans, 1);
    // 4 threads with 50 calls each. Together with the empty performer list this shows that no call
    // fell back while another was still scanning.
    EXPECT_EQ(h.world.actuations.size(), 200u);
    EXPECT_TRUE(h.performer.performed().empty());
}

}  // namespace
}  // namespace pellucor
