/*
 * Checks that the watch brings audio device changes to the loop it was given, still delivers one
 * made just before its stop, and is not created when the audio system refuses the listener.
 */
#include "kit/system/devices/audio_property_watch.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/virtual_main_loop.h"

namespace pellucor::kit {
namespace {

TEST(AudioPropertyWatchTest, ChangesRunTheHandlerOnTheGivenLoop) {
    platform::VirtualMainLoop loop;
    platform::AudioHardware audio;
    int calls = 0;
    std::thread::id caller;
    auto watch = AudioPropertyWatch::make(audio, loop.loop(), [&] {
        ++calls;
        caller = std::this_thread::get_id();
    });
    ASSERT_TRUE(watch);
    audio.add(platform::AudioHardware::transportBluetooth, "Buds", "A4-C3-F0-12-34-56");
    ASSERT_TRUE(loop.runUntil([&] { return calls == 1; }));
    // The virtual loop runs its work on the thread that drives it, so the handler must report the
    // test's own thread.
    EXPECT_EQ(caller, std::this_thread::get_id());

    // A change just before the stop still arrives after it, although its
    // context is freed two seconds on; none after.
    audio.clear();
    watch->stop();
    // The second call checks that stopping can be repeated.
    watch->stop();
    ASSERT_TRUE(loop.runUntil([&] { return calls == 2; }));
    audio.add(platform::AudioHardware::transportBluetooth, "Buds", "A4-C3-F0-12-34-56");
    loop.advance(AudioPropertyWatch::contextGrace + 1);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(watch->isRegistered());
}

TEST(AudioPropertyWatchTest, RefusedListenerGivesNoWatch) {
    platform::VirtualMainLoop loop;
    platform::AudioHardware audio;
    audio.setFailing(true);
    EXPECT_FALSE(AudioPropertyWatch::make(audio, loop.loop(), [] {}));
    audio.setFailing(false);
    // The same object accepts a listener once the flag is off, so the refusal above came from the
    // flag.
    EXPECT_TRUE(audio.addDevicesListener([](void*) {}, nullptr));
}

}  // namespace
}  // namespace pellucor::kit
